// make_icon: draws the game's icon, the blue disc on the green field with red hazards flying in from the
// edges, into a square PNG of the given size, or into a C initialiser of its RGBA bytes that the game's
// window carries as its icon.
//
//   make_icon SIZE OUTPUT.png [maskable]
//   make_icon SIZE OUTPUT.inc
//
// The picture is described once in units of the icon's side, so every size shows the same scene; each
// pixel is the average of a grid of samples, which keeps the edges smooth down to 16 pixels. Outside the
// rounded field the icon is transparent. A maskable icon (for the web app's home screen, which cuts its
// own shape out of it) is the field to every edge, the scene shrunk into the middle that every such
// shape keeps: the circle of 80% of the side.

#include <png.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Rgba
{
    float r, g, b, a;
};

struct Disc
{
    float x, y, radius;
};

static const int MAX_SIZE = 512;
static const int SAMPLES = 8; // per axis, per pixel

// The game's own colours: the field, the hazards, the player.
static const Rgba FIELD = {0.0f, 240.0f, 0.0f, 255.0f};
static const Rgba HAZARD = {230.0f, 41.0f, 55.0f, 255.0f};
static const Rgba PLAYER = {0.0f, 82.0f, 172.0f, 255.0f};

// The scene, in units of the icon's side. The field is a rounded square; the hazards are cut by its edge
// as if they were just entering it, and all of them head for the player.
static const float FIELD_MARGIN = 0.02f;
static const float MASKABLE_SCENE = 0.8f; // the side of the scene within a maskable icon
static const float FIELD_CORNER = 0.2f;
static const Disc PLAYER_DISC = {0.58f, 0.58f, 0.22f};
static const Disc HAZARD_DISCS[] = {
    {0.1f, 0.36f, 0.13f},
    {0.7f, 0.1f, 0.13f},
    {0.3f, 0.92f, 0.13f},
};

static unsigned char pixels[MAX_SIZE * MAX_SIZE * 4];

// Whether the point lies inside the disc.
static bool InDisc(Disc disc, float x, float y)
{
    float dx = x - disc.x;
    float dy = y - disc.y;
    return dx * dx + dy * dy < disc.radius * disc.radius;
}

// Whether the point lies inside the rounded square of the field.
static bool InField(float x, float y)
{
    float low = FIELD_MARGIN + FIELD_CORNER;
    float high = 1.0f - FIELD_MARGIN - FIELD_CORNER;
    float cx = fminf(fmaxf(x, low), high);
    float cy = fminf(fmaxf(y, low), high);
    if (x < FIELD_MARGIN || x > 1.0f - FIELD_MARGIN || y < FIELD_MARGIN || y > 1.0f - FIELD_MARGIN)
    {
        return false;
    }
    return InDisc({cx, cy, FIELD_CORNER}, x, y);
}

// The colour of the scene at one point, transparent outside the field; a maskable icon's field has no
// outside, and its scene is shrunk about the centre.
static Rgba SceneAt(float x, float y, bool maskable)
{
    if (maskable)
    {
        x = 0.5f + (x - 0.5f) / MASKABLE_SCENE;
        y = 0.5f + (y - 0.5f) / MASKABLE_SCENE;
    }
    else if (!InField(x, y))
    {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (InDisc(PLAYER_DISC, x, y))
    {
        return PLAYER;
    }
    for (Disc hazard : HAZARD_DISCS)
    {
        if (InDisc(hazard, x, y))
        {
            return HAZARD;
        }
    }
    return FIELD;
}

// Averages the samples of one pixel, weighting colours by their opacity so edges do not darken.
static void ShadePixel(int size, bool maskable, int px, int py, unsigned char *out)
{
    Rgba sum = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int sy = 0; sy < SAMPLES; sy++)
    {
        for (int sx = 0; sx < SAMPLES; sx++)
        {
            float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / SAMPLES) /
                      static_cast<float>(size);
            float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / SAMPLES) /
                      static_cast<float>(size);
            Rgba colour = SceneAt(x, y, maskable);
            float weight = colour.a / 255.0f;
            sum.r += colour.r * weight;
            sum.g += colour.g * weight;
            sum.b += colour.b * weight;
            sum.a += colour.a;
        }
    }
    float count = SAMPLES * SAMPLES;
    float coverage = sum.a / 255.0f;
    out[0] = static_cast<unsigned char>(coverage > 0.0f ? lroundf(sum.r / coverage) : 0);
    out[1] = static_cast<unsigned char>(coverage > 0.0f ? lroundf(sum.g / coverage) : 0);
    out[2] = static_cast<unsigned char>(coverage > 0.0f ? lroundf(sum.b / coverage) : 0);
    out[3] = static_cast<unsigned char>(lroundf(sum.a / count));
}

// Writes the first size by size pixels of the picture as an RGBA PNG; false if the file cannot be written.
static bool WritePng(const char *path, int size)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path, 0, pixels, size * 4, nullptr) == 0)
    {
        fprintf(stderr, "make_icon: %s: %s\n", path, image.message);
        return false;
    }
    return true;
}

// Writes the first size by size pixels as a C initialiser list of RGBA bytes; false if it cannot be written.
static bool WriteInitializer(const char *path, int size)
{
    FILE *out = fopen(path, "w");
    if (out == nullptr)
    {
        perror(path);
        return false;
    }
    fprintf(out, "// Drawn by tools/icon/make_icon: %d x %d RGBA pixels.\n", size, size);
    for (int i = 0; i < size * size * 4; i++)
    {
        fprintf(out, "%d,%s", pixels[i], i % 16 == 15 ? "\n" : "");
    }
    return fclose(out) == 0;
}

// Whether the name ends with the suffix.
static bool EndsWith(const char *name, const char *suffix)
{
    size_t length = strlen(name);
    size_t suffixLength = strlen(suffix);
    return length >= suffixLength && strcmp(name + length - suffixLength, suffix) == 0;
}

int main(int argc, char **argv)
{
    bool maskable = argc == 4 && strcmp(argv[3], "maskable") == 0;
    int size = argc == 3 || maskable ? atoi(argv[1]) : 0;
    if (size < 1 || size > MAX_SIZE)
    {
        fprintf(stderr, "usage: make_icon SIZE OUTPUT.png|OUTPUT.inc [maskable]  (SIZE from 1 to %d)\n", MAX_SIZE);
        return 2;
    }
    for (int py = 0; py < size; py++)
    {
        for (int px = 0; px < size; px++)
        {
            ShadePixel(size, maskable, px, py, &pixels[(py * size + px) * 4]);
        }
    }
    bool written = EndsWith(argv[2], ".inc") ? WriteInitializer(argv[2], size) : WritePng(argv[2], size);
    return written ? 0 : 1;
}

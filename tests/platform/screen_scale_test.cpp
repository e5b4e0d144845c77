// screen_scale_test.cpp: the whole scale a desktop's DPI asks for, and Xft.dpi read from the resources GNOME
// and KDE leave on an X screen.

#include "screen_scale.h"

#include <gtest/gtest.h>

TEST(ScreenScaleTest, OnlyAWholeScaleCounts)
{
    const struct
    {
        float dpi;
        int scale;
    } CASES[] = {{96, 1},  {120, 1}, {144, 1}, {191.9f, 2}, {192, 2},
                 {240, 2}, {288, 3}, {0, 1},   {-5, 1},     {1e9f, 1}};
    for (const auto &c : CASES)
    {
        EXPECT_EQ(WholeScaleOfDpi(c.dpi), c.scale) << c.dpi;
    }
}

TEST(ScreenScaleTest, XftDpiIsReadFromTheResources)
{
    const struct
    {
        const char *resources;
        float dpi;
    } CASES[] = {
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
        {"Xft.dpi:\t144", 144},
        {"Xcursor.size:\t48\nXft.dpi: 96\nXft.dpi:\t192\n", 192}, // the last one counts
        {"Xft.dpix:\t192\n", 0},
        {"XTerm*faceName:\tMono\n", 0},
        {"Xft.dpi:\tlarge\n", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto &c : CASES)
    {
        EXPECT_EQ(XftDpiOf(c.resources), c.dpi) << (c.resources != nullptr ? c.resources : "(none)");
    }
}

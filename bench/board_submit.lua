-- wrk script for POST /api/games: each thread sends its own share of the prepared replays (each under its
-- own fresh ticket), one after another, and counts the answers by status.
-- usage: wrk -t THREADS -s board_submit.lua URL -- FOLDER COUNT THREADS
local ffi = require("ffi")
ffi.cdef [[
struct board_timespec { long tv_sec; long tv_nsec; };
int clock_gettime(int clock, struct board_timespec *time);
]]
local threads = {}

-- Seconds on the monotonic clock, to the microsecond.
local function now()
    local time = ffi.new("struct board_timespec")
    ffi.C.clock_gettime(1, time)
    return tonumber(time.tv_sec) + tonumber(time.tv_nsec) / 1e9
end
local counter = 0

function setup(thread)
    thread:set("index", counter)
    counter = counter + 1
    table.insert(threads, thread)
end

function init(args)
    local folder, count, nthreads = args[1], tonumber(args[2]), tonumber(args[3])
    bodies = {}
    for n = index, count - 1, nthreads do
        local file = io.open(folder .. "/" .. n .. ".replay", "rb")
        if file then
            table.insert(bodies, file:read("a"))
            file:close()
        end
    end
    next_body = 1
    statuses = {}
end

function request()
    local body = bodies[next_body] or bodies[#bodies]
    next_body = next_body + 1
    return wrk.format("POST", "/api/games?name=bench", {["Content-Type"] = "application/octet-stream"}, body)
end

function response(status, headers, body)
    statuses[status] = (statuses[status] or 0) + 1
    if status == 201 then
        first_taken = first_taken or now()
        last_taken = now()
    end
end

function done(summary, latency, requests)
    local totals = {}
    local first, last = nil, nil
    for _, thread in ipairs(threads) do
        local a, b = thread:get("first_taken"), thread:get("last_taken")
        if a and (not first or a < first) then first = a end
        if b and (not last or b > last) then last = b end
        local counts = thread:get("statuses")
        for status, n in pairs(counts) do
            totals[status] = (totals[status] or 0) + n
        end
    end
    for status, n in pairs(totals) do
        io.write(string.format("status %d: %d\n", status, n))
    end
    if first and last and last > first then
        io.write(string.format("taken per second: %.1f\n", (totals[201] or 0) / (last - first)))
    end
end

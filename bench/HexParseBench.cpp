// HEX parse throughput: ValidateHexFile and LoadHexFile over a generated ~50 MB file of 16-byte records.
#include "HexGenerator.h"
#include "firmware/FirmwareImage.h"
#include "firmware/IntelHexReader.h"
#include "platform/TextConversion.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Set by main before RunSpecifiedBenchmarks, and read by all three benchmarks, so they must be
// filled in before any benchmark runs.
std::wstring gPath;
size_t gSize = 0;

// Each iteration opens, reads and checks the whole file. The bytes reported are iterations times
// file size, which gives throughput: 4 iterations over 52,428,800 bytes report 209,715,200 bytes.
void ValidateHexFileThroughput(benchmark::State& state)
{
    for (auto _ : state) {
        bool ok = ValidateHexFile(gPath);
        // A failed parse marks the run as an error, so no throughput figure is reported for it.
        if (!ok)
            state.SkipWithError("ValidateHexFile failed");
        // Keeps the result observable so the call cannot be dropped as unused.
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gSize));
}

void LoadHexFileThroughput(benchmark::State& state)
{
    // Built once outside the loop, so its construction is not timed and every iteration reloads
    // into the same object.
    CFirmwareImage image;
    for (auto _ : state) {
        bool ok = image.LoadHexFile(gPath);
        if (!ok)
            state.SkipWithError("LoadHexFile failed");
        benchmark::DoNotOptimize(image.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gSize));
}

// The parser alone over the text in memory, without opening and reading the file each time.
void ParseTextInMemoryThroughput(benchmark::State& state)
{
    // Read once, in binary mode, so the text's length matches gSize byte for byte with no newline
    // translation.
    std::ifstream in(ToUtf8(gPath), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or short read shows up as a size mismatch, and the benchmark returns before its
    // loop runs.
    if (text.size() != gSize) {
        state.SkipWithError("reading the file failed");
        return;
    }
    for (auto _ : state) {
        // A fresh reader each iteration, so no parse state carries over between runs.
        CIntelHexReader reader;
        reader.AttachText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        // The window spans the whole 32-bit address space, so no record's address falls outside
        // it. No destination is attached here.
        reader.SetWindow(0, 0xFFFFFFFFu);
        bool ok = reader.ReadAll();
        if (!ok)
            state.SkipWithError("ReadAll failed");
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gSize));
}

// Wall-clock timing, so the file I/O in the first two benchmarks counts toward their figures.
BENCHMARK(ValidateHexFileThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadHexFileThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParseTextInMemoryThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The process id in the name keeps benchmark runs that overlap from writing the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("mt6402-bench-" + std::to_string(::getpid()) + ".hex");
    {
        // 50u << 20 requests 52,428,800 bytes of text.
        const std::string text = GenerateHex(50u << 20);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Checks the stream after the write, so a failed or partial write ends the program before
        // any benchmark runs.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        // Taken from the text actually written, not from the size requested.
        gSize = text.size();
    }
    // Converted because the readers take a wide-character path.
    gPath = FromUtf8(file.string());
    benchmark::AddCustomContext("hex_file_bytes", std::to_string(gSize));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(file);
    return 0;
}

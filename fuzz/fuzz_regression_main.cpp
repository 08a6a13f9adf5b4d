// Replays every file of a corpus folder through the fuzz entry point; any broken invariant aborts.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Replays each regular file in the folder named by the single argument through
// LLVMFuzzerTestOneInput, read whole in binary, so any broken invariant aborts the run. It exits 2
// on a wrong argument count and 1 when no file was replayed, so an empty folder does not count as
// a pass.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++files;
    }
    std::printf("%d corpus files replayed\n", files);
    return files > 0 ? 0 : 1;
}

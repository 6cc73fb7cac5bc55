// Writes the installation's default voice files into a folder.
//
// Usage: default_voice_gen <output folder>
#include "tools/default_voice_gen/default_voice_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!default_voices::WriteFiles(argv[1], error)) {
        std::fprintf(stderr, "default voices: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

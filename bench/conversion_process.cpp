// The lower bound of a batch run as a whole process: a program that links
// only the layers below the user interface and does what
// `sonquill song.mid OUTPUT:song.tnf` does after its start-up (load through
// the SMF folder and converter, rebuild, build, ORVA/Tunlet conversion and
// the atomic write), in chip mode ZR-3 with contents class 4, with the
// converter libraries of the program folder (SONQUILL_BIN_DIR, else ../bin
// beside this program). Timed by hand beside midicsv and the program with
// bench/whole_process.py (its usage shows how): the difference to the
// program is what its start-up costs. With --start-up it also does the
// start-up work below the user interface that a batch run cannot leave out
// (the single-instance lock, the initialisation file, the profile, the
// default voices of the chip mode): the floor of a batch run without Qt.
//
//     conversion_process [--start-up] song.mid song.tnf
#include "core/document/zr1_doc.h"
#include "fake_app_services.h"
#include "fake_gv_services.h"
#include "formats/document_io.h"
#include "formats/output_image_builders.h"
#include "formats/tool_smf_codec_factory.h"
#include "core/voices/voice_library.h"
#include "platform/ini_file.h"
#include "platform/single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    const bool startUp = argc == 4 && std::strcmp(argv[1], "--start-up") == 0;
    if (startUp) ++argv;
    if (argc != (startUp ? 4 : 3)) {
        std::fprintf(stderr, "usage: conversion_process [--start-up] song.mid song.tnf\n");
        return 2;
    }
    ScopedFakeServices services;
    CSingleInstanceLock lock;
    platform::IniFile ini;
    platform::ProfileFile profile;
    CVoiceLibrary voices;
    if (startUp) {
        const char* bin = std::getenv("SONQUILL_BIN_DIR");
        services.app.appFolder = std::string(bin ? bin : ".") + "/";
        const std::string profilePath = platform::ProfileFile::PathForKey("Tavrin");
        const std::string folder = std::filesystem::path(profilePath).parent_path().string();
        if (!lock.Acquire(folder + "/conversion_process.lock")) return 1;
        const char* iniPath = std::getenv("SONQUILL_INI");
        if (!ini.Load(iniPath ? iniPath : services.app.appFolder + "ZR5_AT.ini")) return 1;
        profile.Open(profilePath);
        services.app.voiceLibrary = &voices;
    }
    ScopedFakeGvServices gv;
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass4;
    services.app.installedContentsClass = contents::kClass4;
    InstallToolSmfCodecFactory(true);
    InstallOutputImageBuilderSet(true);
    InstallDocumentIo();
    if (startUp && !voices.LoadDefaultVoices()) return 1;
    auto doc = std::make_unique<CZR1Doc>();
    doc->SetChipMode(chip::kZr3);
    const bool done = doc->OnOpenDocument(argv[1]) == 1 && doc->OnSaveDocument(argv[2]) == 1;
    if (done) std::printf("%s\n", argv[2]);
    else std::fprintf(stderr, "conversion_process: %s was not converted\n", argv[1]);
    std::fflush(nullptr);
    // As the program's batch run: no teardown after the file is written.
    std::_Exit(done ? 0 : 4);
}

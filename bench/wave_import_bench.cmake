# The import benchmark drives the readers with the tests' fakes of the
# application's services (header-only), and compares with an outside
# sound-file readers when their development files are installed (Debian
# libsndfile1-dev, libsox-dev; each optional). Only this benchmark links
# them.
target_link_libraries(wave_import_bench PRIVATE sq_core_testsupport)
if(PkgConfig_FOUND)
  pkg_check_modules(SQ_SNDFILE IMPORTED_TARGET sndfile)
endif()
if(SQ_SNDFILE_FOUND)
  target_link_libraries(wave_import_bench PRIVATE PkgConfig::SQ_SNDFILE)
  target_compile_definitions(wave_import_bench PRIVATE SONQUILL_HAVE_SNDFILE=1)
else()
  message(STATUS "wave_import_bench: sndfile not found (Debian libsndfile1-dev), not compared with it")
endif()
if(PkgConfig_FOUND)
  pkg_check_modules(SQ_SOX IMPORTED_TARGET sox)
endif()
if(SQ_SOX_FOUND)
  target_link_libraries(wave_import_bench PRIVATE PkgConfig::SQ_SOX)
  target_compile_definitions(wave_import_bench PRIVATE SONQUILL_HAVE_SOX=1)
else()
  message(STATUS "wave_import_bench: sox not found (Debian libsox-dev), not compared with it")
endif()
# g++ 12 warns falsely on a string concatenation of the fakes at -O3
# (GCC bug 105651).
target_compile_options(wave_import_bench PRIVATE -Wno-restrict)

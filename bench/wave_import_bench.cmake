# The import benchmark drives the readers with the tests' fakes of the
# application's services (header-only), and compares with outside
# sound-file readers when their development files are installed (Debian
# libsndfile1-dev, libsox-dev; each optional). Only this benchmark links
# them.
target_link_libraries(wave_import_bench PRIVATE sq_core_testsupport)
sq_bench_peer(wave_import_bench sndfile SONQUILL_HAVE_SNDFILE libsndfile1-dev)
sq_bench_peer(wave_import_bench sox SONQUILL_HAVE_SOX libsox-dev)
# g++ 12 warns falsely on a string concatenation of the fakes at -O3
# (GCC bug 105651).
target_compile_options(wave_import_bench PRIVATE -Wno-restrict)

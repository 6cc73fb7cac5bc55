# The batch benchmark drives the song model with the tests' recording fakes
# of the application's services (header-only).
target_link_libraries(batch_bench PRIVATE sq_core_testsupport)
# g++ 12 warns falsely on a string concatenation of the fakes at -O3
# (GCC bug 105651).
target_compile_options(batch_bench PRIVATE -Wno-restrict)

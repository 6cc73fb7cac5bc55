# The read benchmark of files with very many parts drives the song model
# with the tests' recording fakes of the application's services
# (header-only).
target_link_libraries(many_parts_read_bench PRIVATE sq_core_testsupport)
# g++ 12 warns falsely on a string concatenation of the fakes at -O3
# (GCC bug 105651).
target_compile_options(many_parts_read_bench PRIVATE -Wno-restrict)

# The growth benchmark drives the song model with the tests' recording fakes
# of the application's services and makes its inputs with the tests'
# generators of worst shapes (both header-only).
target_link_libraries(growth_bench PRIVATE sq_core_testsupport)
# g++ 12 warns falsely on a string concatenation of the fakes at -O3
# (GCC bug 105651).
target_compile_options(growth_bench PRIVATE -Wno-restrict)

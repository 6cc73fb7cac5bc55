# The user manual: each language's Markdown files (docs/manual/<lang>/, in
# name order) become one PDF in the program's folder, where Help opens it:
# "AT_Manual_e.pdf" (English) and "AT_Manual_c.pdf" (Simplified Chinese, in
# the CJK font that tools/install-deps brings). The Japanese and Korean
# interfaces open "AT_Manual_j.pdf" and "AT_Manual_k.pdf": copies of the
# English manual until the manual is written in those languages.
find_package(Qt6 REQUIRED COMPONENTS Gui)

add_executable(sonquill_manual_pdf ${CMAKE_CURRENT_SOURCE_DIR}/manual/manual_pdf.cpp)
target_link_libraries(sonquill_manual_pdf PRIVATE Qt6::Gui)
set_target_properties(sonquill_manual_pdf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(_sq_title_en "Sonquill User Manual")
set(_sq_font_en "-")
set(_sq_title_zh_CN "Sonquill 用户手册")
set(_sq_font_zh_CN "WenQuanYi Micro Hei")
set(_sq_manual_pdfs)
foreach(_sq_lang en zh_CN)
  if(_sq_lang STREQUAL "en")
    set(_sq_pdf AT_Manual_e.pdf)
  else()
    set(_sq_pdf AT_Manual_c.pdf)
  endif()
  set(_sq_title ${_sq_title_${_sq_lang}})
  set(_sq_font ${_sq_font_${_sq_lang}})
  file(GLOB _sq_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual/${_sq_lang}/*.md)
  list(SORT _sq_pages)
  add_custom_command(
    OUTPUT ${SONQUILL_OUT_DIR}/${_sq_pdf}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:sonquill_manual_pdf> ${SONQUILL_OUT_DIR}/${_sq_pdf} ${_sq_title} ${_sq_font} ${_sq_pages}
    DEPENDS sonquill_manual_pdf ${_sq_pages}
    COMMENT "Writing the user manual ${_sq_pdf}"
    VERBATIM)
  list(APPEND _sq_manual_pdfs ${SONQUILL_OUT_DIR}/${_sq_pdf})
endforeach()
foreach(_sq_pdf AT_Manual_j.pdf AT_Manual_k.pdf)
  add_custom_command(
    OUTPUT ${SONQUILL_OUT_DIR}/${_sq_pdf}
    COMMAND ${CMAKE_COMMAND} -E copy ${SONQUILL_OUT_DIR}/AT_Manual_e.pdf ${SONQUILL_OUT_DIR}/${_sq_pdf}
    DEPENDS ${SONQUILL_OUT_DIR}/AT_Manual_e.pdf
    COMMENT "Writing the user manual ${_sq_pdf} (the English one)"
    VERBATIM)
  list(APPEND _sq_manual_pdfs ${SONQUILL_OUT_DIR}/${_sq_pdf})
endforeach()
add_custom_target(sonquill_manual ALL DEPENDS ${_sq_manual_pdfs})
# Help's tests open the built manuals.
if(TARGET app_tests)
  add_dependencies(app_tests sonquill_manual)
endif()

if(SONQUILL_TESTS)
  # The check of a built manual against its pages (app/manual/check_manual_pdfs.sh),
  # which reads the pages without Qt's Markdown importer; only the tests use
  # it, so a build without them (an installation's) leaves it out.
  add_executable(sonquill_manual_check ${CMAKE_CURRENT_SOURCE_DIR}/manual/manual_check.cpp)
  target_link_libraries(sonquill_manual_check PRIVATE Qt6::Core)
  set_target_properties(sonquill_manual_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  # Every manual shows every page it was written with: each page of each PDF
  # holds text, and the text of every block of every Markdown page is in its
  # PDF, in order.
  add_test(NAME manual_pdfs
           COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                   sh ${CMAKE_CURRENT_SOURCE_DIR}/manual/check_manual_pdfs.sh ${SONQUILL_OUT_DIR}
                   $<TARGET_FILE:sonquill_manual_check> ${CMAKE_SOURCE_DIR}/docs/manual)
  set_tests_properties(manual_pdfs PROPERTIES SKIP_RETURN_CODE 77)
  # The check itself names each form of raw HTML planted on a middle page
  # and on the last page, in each language (four small PDFs each).
  foreach(_sq_case manual_check_names_lost_text_en:en manual_check_names_lost_text_zh_CN:zh_CN)
    string(REPLACE ":" ";" _sq_case ${_sq_case})
    list(GET _sq_case 0 _sq_test)
    list(GET _sq_case 1 _sq_lang)
    add_test(NAME ${_sq_test}
             COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                     sh ${CMAKE_CURRENT_SOURCE_DIR}/manual/check_manual_case.sh $<TARGET_FILE:sonquill_manual_pdf>
                     $<TARGET_FILE:sonquill_manual_check> ${CMAKE_BINARY_DIR}/${_sq_test} ${_sq_lang})
    set_tests_properties(${_sq_test} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
  # The check reads a table as pdftotext writes it wherever a page breaks
  # or a line wraps, and fails on one that lost text (a table of cases).
  add_test(NAME manual_check_reads_tables
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                   sh ${CMAKE_CURRENT_SOURCE_DIR}/manual/check_manual_table_reading.sh
                   $<TARGET_FILE:sonquill_manual_check> ${CMAKE_BINARY_DIR}/manual_check_reads_tables)
  # The check holds wherever pages break and lines wrap: each language's
  # manual built again on smaller pages, until every table has had a row
  # split by a page break, and checked on each. The manual tool runs there
  # without AddressSanitizer's heap poisoning, which makes Qt's PDF writer
  # take seconds per hundred pages; the shipped build runs it whole.
  foreach(_sq_case manual_page_breaks_en:en manual_page_breaks_zh_CN:zh_CN)
    string(REPLACE ":" ";" _sq_case ${_sq_case})
    list(GET _sq_case 0 _sq_test)
    list(GET _sq_case 1 _sq_lang)
    add_test(NAME ${_sq_test}
             COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:poison_heap=0
                     sh ${CMAKE_CURRENT_SOURCE_DIR}/manual/check_manual_page_breaks.sh
                     $<TARGET_FILE:sonquill_manual_pdf> $<TARGET_FILE:sonquill_manual_check>
                     ${CMAKE_BINARY_DIR}/${_sq_test} ${CMAKE_SOURCE_DIR}/docs/manual
                     ${_sq_lang} ${_sq_title_${_sq_lang}} ${_sq_font_${_sq_lang}})
    set_tests_properties(${_sq_test} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endif()

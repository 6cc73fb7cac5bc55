# The sample-rate benchmark compares with an outside resampler when its
# development files are installed (Debian libsamplerate0-dev). Only this
# benchmark links it; nothing else may need it.
if(PkgConfig_FOUND)
  pkg_check_modules(SQ_SAMPLERATE IMPORTED_TARGET samplerate)
endif()
if(SQ_SAMPLERATE_FOUND)
  target_link_libraries(sample_rate_bench PRIVATE PkgConfig::SQ_SAMPLERATE)
  target_compile_definitions(sample_rate_bench PRIVATE SONQUILL_HAVE_SAMPLERATE=1)
else()
  message(STATUS "sample_rate_bench: samplerate not found (Debian libsamplerate0-dev), measuring our converter alone")
endif()

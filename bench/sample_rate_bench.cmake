# The sample-rate benchmark compares with an outside resampler when its
# development files are installed (Debian libsamplerate0-dev). Only this
# benchmark links it; nothing else may need it.
sq_bench_peer(sample_rate_bench samplerate SONQUILL_HAVE_SAMPLERATE libsamplerate0-dev)

#pragma once
// The song model's tool SMF reader over bytes (CCnvSong::ReadSmf reads
// through it).
#include <cstddef>
#include <cstdint>

namespace orva_cnv {

class CCnvSong;

// Reads the tool SMF image `image` of `size` bytes into `song`; 1 on
// success, 0 when the image is refused. `work`, when given, receives the
// steps the merge of the image's tracks took over both passes (a measure
// for the tests: it grows with the events and the logarithm of the tracks).
int ReadToolSmfImage(CCnvSong& song, const uint8_t* image, std::size_t size, uint64_t* work);

} // namespace orva_cnv

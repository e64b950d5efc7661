/*
 * Inflates the embedded gzip start page on the first call and returns that same string on every
 * later call; if zlib cannot start, or the data does not inflate to a complete stream, the page is
 * empty.
 */
#include <zlib.h>

#include "platform/gtk/ingebed.hpp"

namespace crewdesk::ingebed {

const std::string& startpagina() {
  static const std::string pagina = [] {
    std::string uit;
    z_stream strm{};
    // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer rather than a bare zlib
    // stream.
    if (inflateInit2(&strm, 16 + MAX_WBITS) != Z_OK) return uit;
    strm.next_in = const_cast<unsigned char*>(startpagina_gz);  // zlib's API is not const-correct
    strm.avail_in = static_cast<uInt>(startpagina_gz_grootte);
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
      strm.next_out = reinterpret_cast<unsigned char*>(buffer);
      strm.avail_out = sizeof buffer;
      rc = inflate(&strm, Z_NO_FLUSH);
      uit.append(buffer, sizeof buffer - strm.avail_out);
    }
    inflateEnd(&strm);
    if (rc != Z_STREAM_END) uit.clear();
    return uit;
  }();
  return pagina;
}

}  // namespace crewdesk::ingebed

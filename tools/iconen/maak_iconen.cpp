// Writes the icon set in icons/ from the one design the program draws itself
// (src/ui/icoon.cpp): PNG files of every size and a Windows .ico holding them.
// Run after changing the design: build/default/tools/iconen/maak_iconen icons
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ui/icoon.hpp"

namespace {

// Most significant byte first, as PNG stores its lengths, sizes and CRCs.
void be32(std::string& uit, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) uit.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

// Least significant byte first, as the .ico header stores its fields: 258 in two bytes is 0x02
// then 0x01.
void le(std::string& uit, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) uit.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

// The length counts only the data, while the CRC covers type and data, which is why both are
// joined in c first.
void chunk(std::string& png, const char* soort, const std::string& data) {
  std::string c(soort, 4);
  c += data;
  be32(png, static_cast<std::uint32_t>(data.size()));
  png += c;
  be32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(c.data()), static_cast<uInt>(c.size()))));
}

// Each row gets a leading filter byte, so the raw stream is zijde × (1 + 4 × zijde) bytes: 4128
// for 32 pixels.
std::string png(int zijde) {
  const auto rgba = crewdesk::app_icoon(zijde);
  std::string rauw;
  for (int y = 0; y < zijde; ++y) {
    rauw.push_back('\0');  // no filter
    rauw.append(reinterpret_cast<const char*>(rgba.data()) + y * zijde * 4, static_cast<std::size_t>(zijde * 4));
  }
  // compressBound leaves room for the worst case; compress2 writes the real size back into lengte,
  // to which the buffer is then cut.
  uLongf lengte = compressBound(rauw.size());
  std::string ingepakt(lengte, '\0');
  compress2(reinterpret_cast<Bytef*>(ingepakt.data()), &lengte, reinterpret_cast<const Bytef*>(rauw.data()),
            rauw.size(), 9);
  ingepakt.resize(lengte);

  std::string uit("\x89PNG\r\n\x1a\n", 8);
  std::string kop;
  be32(kop, static_cast<std::uint32_t>(zijde));
  be32(kop, static_cast<std::uint32_t>(zijde));
  kop += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
  chunk(uit, "IHDR", kop);
  chunk(uit, "IDAT", ingepakt);
  chunk(uit, "IEND", "");
  return uit;
}

// The stream's state after writing tells success; a folder that does not exist gives false.
bool schrijf(const std::string& pad, const std::string& inhoud) {
  std::ofstream f(pad, std::ios::binary);
  f << inhoud;
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string map = argc > 1 ? argv[1] : "icons";
  bool goed = schrijf(map + "/32x32.png", png(32)) && schrijf(map + "/128x128.png", png(128)) &&
              schrijf(map + "/128x128@2x.png", png(256)) && schrijf(map + "/256x256.png", png(256));
  // .ico: a directory of PNG images (16 to 256 pixels).
  const int maten[] = {16, 32, 48, 256};
  std::vector<std::string> beelden;
  for (int m : maten) beelden.push_back(png(m));
  std::string ico;
  le(ico, 0, 2);
  le(ico, 1, 2);
  le(ico, static_cast<std::uint32_t>(beelden.size()), 2);
  // Image data starts after the 6-byte header and one 16-byte entry per image, 70 bytes for four;
  // each offset is the previous one plus that image's size.
  std::uint32_t plaats = 6 + 16 * static_cast<std::uint32_t>(beelden.size());
  for (std::size_t i = 0; i < beelden.size(); ++i) {
    // Width and height are single bytes, where 0 stands for 256.
    ico.push_back(static_cast<char>(maten[i] == 256 ? 0 : maten[i]));
    ico.push_back(static_cast<char>(maten[i] == 256 ? 0 : maten[i]));
    // Palette count and reserved byte as one zero word, then one plane and 32 bits per pixel.
    le(ico, 0, 2);
    le(ico, 1, 2);
    le(ico, 32, 2);
    le(ico, static_cast<std::uint32_t>(beelden[i].size()), 4);
    le(ico, plaats, 4);
    plaats += static_cast<std::uint32_t>(beelden[i].size());
  }
  for (const auto& b : beelden) ico += b;
  goed = goed && schrijf(map + "/icon.ico", ico);
  if (!goed) std::fprintf(stderr, "maak_iconen: cannot write into %s\n", map.c_str());
  return goed ? 0 : 1;
}

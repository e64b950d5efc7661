/*
 * Turns the interface's RGBA pixels into a Windows icon. The pixels are copied, with red and blue
 * swapped, into a 32-bit top-down DIB section. That colour bitmap is paired with a monochrome mask
 * and passed to CreateIconIndirect, and the sized overload then lets CopyImage rescale the result.
 */
#include "platform/win32/icoon.hpp"

#include <cstdint>
#include <cstring>

namespace crewdesk::win32 {

HICON maak_icoon(const Afbeelding& beeld) {
  // Each side must be 1 to 1024 pixels, with exactly 4 bytes per pixel; a 16×16 image needs 1024
  // bytes. The product is computed in size_t.
  if (beeld.breedte <= 0 || beeld.hoogte <= 0 || beeld.breedte > 1024 || beeld.hoogte > 1024 ||
      beeld.rgba.size() != static_cast<std::size_t>(beeld.breedte) * static_cast<std::size_t>(beeld.hoogte) * 4) {
    return nullptr;
  }
  // A top-down 32-bit DIB (negative height) in BGRA with straight alpha,
  // which is what CreateIconIndirect takes for an icon with an alpha channel.
  BITMAPV5HEADER kop{};
  kop.bV5Size = sizeof(kop);
  kop.bV5Width = beeld.breedte;
  // A negative height makes the first row the top, matching the RGBA order.
  kop.bV5Height = -beeld.hoogte;
  kop.bV5Planes = 1;
  kop.bV5BitCount = 32;
  kop.bV5Compression = BI_BITFIELDS;
  kop.bV5RedMask = 0x00FF0000;
  kop.bV5GreenMask = 0x0000FF00;
  kop.bV5BlueMask = 0x000000FF;
  kop.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP kleur = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&kop), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (kleur == nullptr || bits == nullptr) {
    if (kleur != nullptr) DeleteObject(kleur);
    return nullptr;
  }
  auto* doel = static_cast<std::uint8_t*>(bits);
  // RGBA becomes BGRA in memory. For example, bytes (255,0,0,128) are written as (0,0,255,128),
  // which the masks above read as half-transparent red.
  for (std::size_t i = 0; i + 3 < beeld.rgba.size(); i += 4) {
    doel[i + 0] = beeld.rgba[i + 2];
    doel[i + 1] = beeld.rgba[i + 1];
    doel[i + 2] = beeld.rgba[i + 0];
    doel[i + 3] = beeld.rgba[i + 3];
  }
  // The mask is unused where the colour bitmap has alpha, but must exist.
  HBITMAP masker = CreateBitmap(beeld.breedte, beeld.hoogte, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = kleur;
  info.hbmMask = masker;
  HICON icoon = masker != nullptr ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are deleted whether or not the icon was made.
  DeleteObject(kleur);
  if (masker != nullptr) DeleteObject(masker);
  return icoon;
}

HICON maak_icoon(const Afbeelding& beeld, int zijde) {
  HICON volledig = maak_icoon(beeld);
  // With no size asked (zijde ≤ 0) or the image already zijde square, the full icon is returned as
  // is.
  if (volledig == nullptr || zijde <= 0 || (beeld.breedte == zijde && beeld.hoogte == zijde)) return volledig;
  // CopyImage gives a separate icon, or nullptr on failure; the original is destroyed either way.
  auto* geschaald = static_cast<HICON>(CopyImage(volledig, IMAGE_ICON, zijde, zijde, 0));
  DestroyIcon(volledig);
  return geschaald;
}

}  // namespace crewdesk::win32

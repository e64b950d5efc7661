// The Win32 backend's own small rules, by tables: text conversion and the
// shell's fixed fields, accelerators, the detached start's command line,
// the URL scope of the opener, the program-by-extension test and the choice
// of icon size.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/bureaublad.hpp"
#include "platform/win32/icoon.hpp"
#include "platform/win32/sneltoetsen.hpp"
#include "platform/win32/tekst.hpp"
#include "proef.hpp"

using namespace crewdesk;
using namespace crewdesk::win32;

namespace {

// Runs breed and smal both ways on the same pairs, so each pair must round-trip, then the cutting
// rules used to fit text into fixed-size fields.
void tekst_en_velden() {
  struct Geval {
    const char* naam;
    std::string utf8;
    std::wstring utf16;
  };
  const std::vector<Geval> gevallen = {
      {"ascii", "Pelmora Crewdesk", L"Pelmora Crewdesk"},
      {"turks", "Güncellemeleri denetle — İı", L"G\u00fcncellemeleri denetle \u2014 \u0130\u0131"},
      {"buiten het basisvlak", "a\xF0\x9F\x98\x80z", L"a\U0001F600z"},
      {"leeg", "", L""},
  };
  for (const auto& g : gevallen) {
    const std::string geval = std::string("tekst ") + g.naam;
    PROEF_WAAR(breed(g.utf8) == g.utf16);
    PROEF_GELIJK(smal(g.utf16), g.utf8);
  }
  {
    const std::string geval = "ongeldige bytes worden U+FFFD";
    // A malformed byte becomes one replacement character and its neighbours survive unchanged.
    PROEF_WAAR(breed("a\xFF" "b") == L"a\uFFFDb");
  }

  struct Inkorting {
    const char* naam;
    std::wstring tekst;
    std::size_t eenheden;
    std::wstring verwacht;
  };
  // eenheden counts UTF-16 units, not characters: "abc" followed by the pair is 5 units but 4
  // characters, so a limit of 4 keeps only "abc".
  const std::vector<Inkorting> inkortingen = {
      {"past", L"abc", 3, L"abc"},
      {"te lang", L"abcdef", 4, L"abcd"},
      // The emoji is a surrogate pair at units 3 and 4: cut before it, never between.
      {"paar op de grens", L"abc\U0001F600d", 4, L"abc"},
      {"paar past net", L"abc\U0001F600d", 5, L"abc\U0001F600"},
  };
  for (const auto& g : inkortingen) {
    const std::string geval = std::string("ingekort ") + g.naam;
    PROEF_GELIJK(smal(ingekort(g.tekst, g.eenheden)), smal(g.verwacht));
  }
  {
    const std::string geval = "veld van de tooltip";
    wchar_t veld[128];
    std::wstring lang(126, L'x');
    lang += L"\U0001F600";  // units 126 and 127: the field holds 127 with its terminator
    // The 126 x's fit, but the pair plus a terminator would need 129 units of 128, so the pair is
    // dropped whole and the terminator lands at index 126.
    kopieer_naar_veld(veld, lang);
    PROEF_GELIJK(std::wstring(veld).size(), std::size_t{126});
    PROEF_GELIJK(static_cast<int>(veld[126]), 0);
  }
}

// Each text is parsed, expanded into ACCEL rows all carrying command 7 and given its menu label;
// Plus needs three rows, minus and 0 two, for the main keys and the numpad.
void sneltoetsen() {
  struct Geval {
    const char* tekst;
    std::vector<ACCEL> verwacht;
    const wchar_t* menutekst;
  };
  constexpr BYTE ctrl = FVIRTKEY | FCONTROL;
  const std::vector<Geval> gevallen = {
      {"CmdOrCtrl+P", {{ctrl, 'P', 7}}, L"Ctrl+P"},
      {"CmdOrCtrl+Q", {{ctrl, 'Q', 7}}, L"Ctrl+Q"},
      {"CmdOrCtrl+R", {{ctrl, 'R', 7}}, L"Ctrl+R"},
      {"CmdOrCtrl+Plus",
       {{ctrl, VK_OEM_PLUS, 7}, {ctrl | FSHIFT, VK_OEM_PLUS, 7}, {ctrl, VK_ADD, 7}},
       L"Ctrl++"},
      {"CmdOrCtrl+-", {{ctrl, VK_OEM_MINUS, 7}, {ctrl, VK_SUBTRACT, 7}}, L"Ctrl+-"},
      {"CmdOrCtrl+0", {{ctrl, '0', 7}, {ctrl, VK_NUMPAD0, 7}}, L"Ctrl+0"},
      {"F11", {{FVIRTKEY, VK_F11, 7}}, L"F11"},
      {"Shift+Alt+F24", {{FVIRTKEY | FSHIFT | FALT, VK_F24, 7}}, L"Shift+Alt+F24"},
  };
  for (const auto& g : gevallen) {
    const std::string geval = std::string("sneltoets ") + g.tekst;
    const auto toets = lees_sneltoets(g.tekst);
    PROEF_WAAR(toets.has_value());
    // A text that did not parse is already counted as a failure; the rest of its checks are
    // skipped.
    if (!toets) continue;
    const auto tabel = accelerators(*toets, 7);
    PROEF_GELIJK(tabel.size(), g.verwacht.size());
    // Only rows present in both tables are compared, so a size mismatch is reported once above and
    // neither table is read past its end.
    for (std::size_t i = 0; i < std::min(tabel.size(), g.verwacht.size()); ++i) {
      PROEF_GELIJK(static_cast<int>(tabel[i].fVirt), static_cast<int>(g.verwacht[i].fVirt));
      PROEF_GELIJK(tabel[i].key, g.verwacht[i].key);
      PROEF_GELIJK(tabel[i].cmd, g.verwacht[i].cmd);
    }
    PROEF_GELIJK(smal(sneltoetstekst(*toets)), smal(g.menutekst));
  }
}

// The expected lines require the path in double quotes followed by a space and the parameters
// unchanged, the quoted path alone without parameters, UTF-8 turned into UTF-16 and the middle
// field left out; relative, empty or quoted paths and overlong lines give nullopt.
void opdrachtregels() {
  struct Geval {
    const char* naam;
    platform::Startopdracht opdracht;
    std::optional<std::wstring> verwacht;
  };
  const std::vector<Geval> gevallen = {
      {"nsis, doorgegeven zoals gegeven",
       {L"C:\\Users\\a b\\AppData\\Local\\Temp\\x\\installer.exe", {"genegeerd"},
        R"(/P /R /UPDATE /ARGS "C:\pad met spatie\" --x)"},
       LR"("C:\Users\a b\AppData\Local\Temp\x\installer.exe" /P /R /UPDATE /ARGS "C:\pad met spatie\" --x)"},
      {"msiexec met eigen aanhalingen",
       {L"C:\\Windows\\System32\\msiexec.exe", {}, R"(/i "C:\t\p.msi" /passive LAUNCHAPPARGS="""a b""")"},
       LR"("C:\Windows\System32\msiexec.exe" /i "C:\t\p.msi" /passive LAUNCHAPPARGS="""a b""")"},
      {"zonder parameters", {L"C:\\p\\i.exe", {}, ""}, LR"("C:\p\i.exe")"},
      {"niet-ASCII", {L"C:\\Gebruiker\u00e9\\i.exe", {}, "/ARGS \xC3\xA9"}, L"\"C:\\Gebruiker\u00e9\\i.exe\" /ARGS \u00e9"},
      {"relatief pad", {L"installer.exe", {}, "/S"}, std::nullopt},
      {"aanhalingsteken in het pad", {L"C:\\a\"b\\i.exe", {}, ""}, std::nullopt},
      {"leeg", {L"", {}, "/S"}, std::nullopt},
      {"te lang", {L"C:\\i.exe", {}, std::string(32760, 'a')}, std::nullopt},
  };
  for (const auto& g : gevallen) {
    const std::string geval = std::string("opdrachtregel ") + g.naam;
    const auto regel = opdrachtregel_van(g.opdracht);
    PROEF_GELIJK(regel.has_value(), g.verwacht.has_value());
    if (regel && g.verwacht) PROEF_GELIJK(smal(*regel), smal(*g.verwacht));
  }
}

// Expects http and https in any letter case, mailto and tel to count as public; other schemes,
// local and network paths, empty input, a scheme with nothing after it, http without "//", and
// spaces or line breaks are refused.
void url_bereik() {
  struct Geval {
    const char* url;
    bool openbaar;
  };
  const std::vector<Geval> gevallen = {
      {"https://crewdesk.test/", true},
      {"HTTP://example.org/a?b=c", true},
      {"mailto:iemand@example.org", true},
      {"tel:+31201234567", true},
      {"javascript:alert(1)", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"ms-settings:privacy", false},
      {"shell:startup", false},
      {"C:\\Windows\\notepad.exe", false},
      {"\\\\server\\share\\x.exe", false},
      {"https:", false},
      {"http:notepad.exe", false},
      {"https://a b/", false},
      {"https://a/\nb", false},
      {"mailto:", false},
      {"", false},
  };
  for (const auto& g : gevallen) {
    const std::string geval = std::string("url ") + g.url;
    PROEF_GELIJK(is_openbare_url(g.url), g.openbaar);
  }
}

// Each case sets PATHEXT for this process first, nullptr removing it; the usual types must count
// even when PATHEXT omits them, its extra entries count too, case and trailing dots and spaces are
// ignored, and a name of only dots gives no answer.
void uitvoerbaar() {
  struct Geval {
    const wchar_t* naam;
    const wchar_t* pathext;  // nullptr: unset
    std::optional<bool> verwacht;
  };
  const std::vector<Geval> gevallen = {
      {L"setup.exe", nullptr, true},
      {L"SETUP.EXE. ", nullptr, true},
      {L"script.CMD", nullptr, true},
      {L"rapport.pdf", nullptr, false},
      {L"zonder_extensie", nullptr, false},
      {L"gereedschap.foo", L".COM;.FOO", true},
      // A PATHEXT that leaves the usual types out does not make them safe.
      {L"setup.exe", L".FOO", true},
      {L"...", nullptr, std::nullopt},
  };
  for (const auto& g : gevallen) {
    const std::string geval = "uitvoerbaar " + smal(g.naam) + " PATHEXT=" + (g.pathext ? smal(g.pathext) : "-");
    SetEnvironmentVariableW(L"PATHEXT", g.pathext);
    PROEF_GELIJK(heeft_uitvoerbare_extensie(std::filesystem::path(std::wstring(L"C:\\dl\\") + g.naam)), g.verwacht);
  }
  // Removes PATHEXT afterwards so later code in this process does not see the last case's value.
  SetEnvironmentVariableW(L"PATHEXT", nullptr);
}

// maak_icoon must refuse too few pixel bytes (2 by 2 needs 16, 15 are given), an empty image and
// one 2000 pixels wide despite exactly 8000 bytes; a 64-pixel image must then come back at each
// requested side.
void iconen() {
  std::string geval = "icoon uit een onvolledig beeld";
  PROEF_WAAR(maak_icoon(Afbeelding{2, 2, std::vector<std::uint8_t>(15, 0)}) == nullptr);
  PROEF_WAAR(maak_icoon(Afbeelding{0, 0, {}}) == nullptr);
  PROEF_WAAR(maak_icoon(Afbeelding{2000, 1, std::vector<std::uint8_t>(8000, 0)}) == nullptr);
  geval = "icoon op de gevraagde grootte";
  Afbeelding groot{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 200)};
  for (const int zijde : {16, 32, 64}) {
    HICON icoon = maak_icoon(groot, zijde);
    PROEF_WAAR(icoon != nullptr);
    if (icoon == nullptr) continue;
    ICONINFO info{};
    BITMAP bitmap{};
    PROEF_WAAR(GetIconInfo(icoon, &info) != 0);
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    PROEF_GELIJK(bitmap.bmWidth, zijde);
    PROEF_GELIJK(bitmap.bmHeight, zijde);
    // GetIconInfo gave out the colour and mask bitmaps for the caller to delete; DestroyIcon does
    // not free them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icoon);
  }
}

}  // namespace

int main() {
  tekst_en_velden();
  sneltoetsen();
  opdrachtregels();
  url_bereik();
  uitvoerbaar();
  iconen();
  // Failures are counted by the report rather than stopping the run, so one broken case does not
  // hide the others.
  const int fouten = proef::verslag().fouten();
  std::printf("%s: %d fout(en)\n", fouten == 0 ? "GOED" : "FOUT", fouten);
  return fouten == 0 ? 0 : 1;
}

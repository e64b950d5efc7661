/*
 * Defines the Dutch, English and Turkish records with designated initializers in the struct's
 * field order, and maps a language code to one of them. Every field is a string_view over a string
 * literal, so the records and the references teksten_voor returns stay valid for the whole run.
 * The about texts join adjacent literals with the two build macros. The texts holding "{versie}"
 * are templates for vul_versie; the others are shown as they stand.
 */
#include "ui/teksten.hpp"

#include "crewdesk/build_settings.hpp"

namespace crewdesk {

// The about text names the web application host and the maker's notice;
// both are build settings, so each table is still a compile-time constant.
const Teksten TEKSTEN_NL{
    .menu_openen = "Openen",
    .menu_afsluiten = "Afsluiten",
    .menu_bestand = "Bestand",
    .menu_afdrukken = "Afdrukken",
    .menu_beeld = "Beeld",
    .menu_vernieuwen = "Vernieuwen",
    .menu_inzoomen = "Inzoomen",
    .menu_uitzoomen = "Uitzoomen",
    .menu_werkelijke_grootte = "Werkelijke grootte",
    .menu_volledig_scherm = "Volledig scherm",
    .menu_bewerken = "Bewerken",
    .menu_help = "Help",
    .menu_controleren = "Controleren op updates",
    .menu_over = "Over Pelmora Crewdesk",
    .nieuwste_titel = "U gebruikt de nieuwste versie",
    .nieuwste_uitleg = "Er is geen nieuwere versie van het programma.",
    .installeren_titel = "Update wordt ge\u00efnstalleerd",
    .installeren_uitleg = "Het programma start zo opnieuw met de nieuwe versie.",
    .over_uitleg = "Desktopprogramma voor " CREWDESK_HOST_LITERAL " \u00b7 " CREWDESK_COPYRIGHT_LITERAL,
    .download_opgeslagen = "Bestand opgeslagen in Downloads",
    .download_mislukt = "Downloaden mislukt",
    .document_naam = "Document",
    .systeemvak_titel = "Pelmora Crewdesk draait door",
    .systeemvak_uitleg = "Het programma staat in het systeemvak. Klik het pictogram om verder te gaan, of kies Afsluiten.",
    .bijwerken_knop = "\u25cf Bijwerken naar {versie}",
    .bijwerken_bezig = "Bezig met bijwerken\u2026",
    .nieuwe_versie_titel = "Nieuwe versie {versie} beschikbaar",
    .nieuwe_versie_uitleg = "Kies \u2018Bijwerken\u2019 in de menubalk of bij het pictogram in het systeemvak. "
                            "Het programma start daarna opnieuw; uw gegevens blijven op de server.",
    .nieuwe_versie_tooltip = "Pelmora Crewdesk \u2014 nieuwe versie {versie} beschikbaar",
    .bijwerken_mislukt_titel = "Bijwerken lukt nu niet",
    .bijwerken_mislukt_uitleg = "De updateserver was niet bereikbaar. Probeer het later opnieuw; "
                                "bij de volgende start gebeurt het vanzelf.",
};

// Field for field the same layout as the Dutch record; only the texts differ.
const Teksten TEKSTEN_EN{
    .menu_openen = "Open",
    .menu_afsluiten = "Quit",
    .menu_bestand = "File",
    .menu_afdrukken = "Print",
    .menu_beeld = "View",
    .menu_vernieuwen = "Reload",
    .menu_inzoomen = "Zoom in",
    .menu_uitzoomen = "Zoom out",
    .menu_werkelijke_grootte = "Actual size",
    .menu_volledig_scherm = "Full screen",
    .menu_bewerken = "Edit",
    .menu_help = "Help",
    .menu_controleren = "Check for updates",
    .menu_over = "About Pelmora Crewdesk",
    .nieuwste_titel = "You are on the latest version",
    .nieuwste_uitleg = "There is no newer version of the program.",
    .installeren_titel = "Installing update",
    .installeren_uitleg = "The program will restart with the new version in a moment.",
    .over_uitleg = "Desktop program for " CREWDESK_HOST_LITERAL " \u00b7 " CREWDESK_COPYRIGHT_LITERAL,
    .download_opgeslagen = "File saved to Downloads",
    .download_mislukt = "Download failed",
    .document_naam = "Document",
    .systeemvak_titel = "Pelmora Crewdesk is still running",
    .systeemvak_uitleg = "The program sits in the system tray. Click the icon to carry on, or choose Quit.",
    .bijwerken_knop = "\u25cf Update to {versie}",
    .bijwerken_bezig = "Updating\u2026",
    .nieuwe_versie_titel = "New version {versie} available",
    .nieuwe_versie_uitleg = "Choose \u2018Update\u2019 in the menu bar or at the icon in the system tray. "
                            "The program then restarts; your data stays on the server.",
    .nieuwe_versie_tooltip = "Pelmora Crewdesk \u2014 new version {versie} available",
    .bijwerken_mislukt_titel = "Updating is not possible right now",
    .bijwerken_mislukt_uitleg = "The update server could not be reached. Try again later; "
                                "the next start does it automatically.",
};

// The placeholder can sit anywhere in a sentence. Here bijwerken_knop puts the version first and
// over_uitleg puts the host first, which is why templates use a named placeholder rather than
// appending the version.
const Teksten TEKSTEN_TR{
    .menu_openen = "A\u00e7",
    .menu_afsluiten = "\u00c7\u0131k\u0131\u015f",
    .menu_bestand = "Dosya",
    .menu_afdrukken = "Yazd\u0131r",
    .menu_beeld = "G\u00f6r\u00fcn\u00fcm",
    .menu_vernieuwen = "Yenile",
    .menu_inzoomen = "Yak\u0131nla\u015ft\u0131r",
    .menu_uitzoomen = "Uzakla\u015ft\u0131r",
    .menu_werkelijke_grootte = "Ger\u00e7ek boyut",
    .menu_volledig_scherm = "Tam ekran",
    .menu_bewerken = "D\u00fczen",
    .menu_help = "Yard\u0131m",
    .menu_controleren = "G\u00fcncellemeleri denetle",
    .menu_over = "Pelmora Crewdesk hakk\u0131nda",
    .nieuwste_titel = "En g\u00fcncel s\u00fcr\u00fcm\u00fc kullan\u0131yorsunuz",
    .nieuwste_uitleg = "Program\u0131n daha yeni bir s\u00fcr\u00fcm\u00fc yok.",
    .installeren_titel = "G\u00fcncelleme y\u00fckleniyor",
    .installeren_uitleg = "Program birazdan yeni s\u00fcr\u00fcmle yeniden ba\u015flayacak.",
    .over_uitleg = CREWDESK_HOST_LITERAL " masa\u00fcst\u00fc program\u0131 \u00b7 " CREWDESK_COPYRIGHT_LITERAL,
    .download_opgeslagen = "Dosya \u0130ndirilenler'e kaydedildi",
    .download_mislukt = "\u0130ndirme ba\u015far\u0131s\u0131z",
    .document_naam = "Belge",
    .systeemvak_titel = "Pelmora Crewdesk \u00e7al\u0131\u015fmaya devam ediyor",
    .systeemvak_uitleg = "Program sistem tepsisinde. Devam etmek i\u00e7in simgeye t\u0131klay\u0131n veya "
                         "\u00c7\u0131k\u0131\u015f'\u0131 se\u00e7in.",
    .bijwerken_knop = "\u25cf {versie} s\u00fcr\u00fcm\u00fcne g\u00fcncelle",
    .bijwerken_bezig = "G\u00fcncelleniyor\u2026",
    .nieuwe_versie_titel = "Yeni s\u00fcr\u00fcm {versie} haz\u0131r",
    .nieuwe_versie_uitleg = "Men\u00fc \u00e7ubu\u011funda ya da sistem tepsisindeki simgede \u2018G\u00fcncelle\u2019yi "
                            "se\u00e7in. Program ard\u0131ndan yeniden ba\u015flar; verileriniz sunucuda kal\u0131r.",
    .nieuwe_versie_tooltip = "Pelmora Crewdesk \u2014 yeni s\u00fcr\u00fcm {versie} haz\u0131r",
    .bijwerken_mislukt_titel = "G\u00fcncelleme \u015fu an yap\u0131lamad\u0131",
    .bijwerken_mislukt_uitleg = "G\u00fcncelleme sunucusuna ula\u015f\u0131lamad\u0131. Daha sonra yeniden deneyin; "
                                "bir sonraki a\u00e7\u0131l\u0131\u015fta kendili\u011finden yap\u0131l\u0131r.",
};

// The comparison is exact and case-sensitive, so "EN" or "en_US" fall through to Dutch. The codes
// produced by taalcode_uit_waarde are already "nl", "en" or "tr".
const Teksten& teksten_voor(std::string_view taalcode) {
  if (taalcode == "tr") return TEKSTEN_TR;
  if (taalcode == "en") return TEKSTEN_EN;
  return TEKSTEN_NL;
}

std::string vul_versie(std::string_view sjabloon, std::string_view versie) {
  static constexpr std::string_view plaatshouder = "{versie}";
  std::string uit;
  // The reservation fits one placeholder with room to spare, since the template shrinks by eight
  // bytes for it. With more placeholders the string simply grows.
  uit.reserve(sjabloon.size() + versie.size());
  // Only the template is searched, and pos moves forward through it alone. Appended version text
  // is never scanned, so text in it that looks like a placeholder stays literal.
  for (std::size_t pos = 0;;) {
    const std::size_t gevonden = sjabloon.find(plaatshouder, pos);
    // After the last match the rest of the template is appended, which may be empty. An empty
    // template gives an empty string.
    if (gevonden == std::string_view::npos) {
      uit.append(sjabloon.substr(pos));
      return uit;
    }
    // Copies the text between the end of the previous match and this one; for adjacent
    // placeholders the gap is empty.
    uit.append(sjabloon.substr(pos, gevonden - pos));
    uit.append(versie);
    // For "Nieuwe versie {versie} beschikbaar" with "2.0.0", the match is at 14 and pos becomes
    // 22. The tail " beschikbaar" then follows, giving "Nieuwe versie 2.0.0 beschikbaar".
    pos = gevonden + plaatshouder.size();
  }
}

}  // namespace crewdesk

// Binding a signed installer to the version the feed offers it as.
//
// The feed's `version` is not signed: whoever controls the web host could
// offer a genuine old installer as "9.9.9", and the client would install the
// old release believing it newer. The signature's trusted comment is signed.
// The publisher's tool names the release there ("version:1.4.2"); when a
// verified comment names a version, the feed must offer that same version.
// A comment that names none (a signature made elsewhere, minisign's default
// comment) binds nothing, and is accepted as it always was.
#pragma once

#include <string_view>

namespace crewdesk {

enum class Versiebinding {
  gelijk,         // the comment names the feed's version
  geen_versie,    // the comment names no version
  andere_versie,  // the comment names another version
  onleesbaar,     // a "version:" the comment holds is not a version, or the feed's is not
};

// Reads the words of the comment (separated by spaces or tabs); a word
// "version:<semantic version>" names a version, written as the feed writes
// them (a leading "v" is allowed). Every such word must name the feed's
// version.
Versiebinding toets_versiebinding(std::string_view vertrouwd_commentaar, std::string_view feedversie);

// Whether an installer whose comment gives this outcome may be installed.
constexpr bool versiebinding_aanvaard(Versiebinding binding) noexcept {
  return binding == Versiebinding::gelijk || binding == Versiebinding::geen_versie;
}

}  // namespace crewdesk

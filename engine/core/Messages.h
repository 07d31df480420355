#pragma once
// The texts a grown-up reads, in the family's language: gettext message catalogues (.mo
// files, compiled at build time from po/*.po) read by our own small reader, since the
// browser's C library has no gettext. A world uses one language; a message the catalogue
// lacks shows as written (English).
//
//   eng::useLanguage(world, localeDir, eng::languageFromEnvironment());
//   eng::tr("For grown-ups");          // "Für Erwachsene" with German
//   eng::tr("digit", "seven");         // a message with a context
#include <map>
#include <string>

namespace eng {

class World;

// One compiled catalogue: msgid (with "context\x04" in front when it has one) to msgstr.
class MessageCatalog {
 public:
  // Reads a .mo file; throws DataError naming the file and what is wrong with it.
  static MessageCatalog read(const std::string& path);
  static MessageCatalog parse(const std::string& bytes, const std::string& where);

  // The translation, or nullptr when there is none (or it is empty).
  const std::string* find(const std::string& context, const std::string& msgid) const;
  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};

// "de" from "de_DE.UTF-8" (or the browser's "de-DE"), "pt" from "pt_BR"; "" for "C", "POSIX" or nothing.
std::string languageOfLocale(const std::string& locale);
// The desktop's language: LC_ALL, else LC_MESSAGES, else LANG, as the C library chooses; in
// the browser, the browser's language.
std::string languageFromEnvironment();

// Chooses the world's language: <localeDir>/<lang>/LC_MESSAGES/little-school.mo. English, an
// empty language or a language without a catalogue show the texts as written; a catalogue
// that cannot be read is logged (naming the file) and the texts stay English.
void useLanguage(World& world, const std::string& localeDir, const std::string& language);
// The world's language ("en" when none was chosen or its catalogue is missing).
std::string language(const World& world);

// The current world's translation of a message; the message itself when there is none.
std::string tr(const std::string& msgid);
std::string tr(const std::string& context, const std::string& msgid);

}  // namespace eng

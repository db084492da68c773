#pragma once

// Qt's own texts (the buttons of message boxes, the file, font and print dialogs) in Japanese,
// whatever the desktop's locale: installs Qt's qtbase_ja translation into the application.
// False when the translation is not installed (Debian: qt6-translations-l10n).
bool installJapaneseQtTexts();

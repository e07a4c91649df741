// The application object as the program runs it: its title, its desktop
// entry, Qt's own texts (dialog buttons, file dialog labels) in Polish, and
// Qt's event handling as the component's message pump.
#pragma once

class QCoreApplication;

namespace zarvo {

void SetUpApplication(QCoreApplication& app);

// Loads Qt's Polish translations into `app`; false when they are not
// installed (the program then runs with Qt's English texts).
bool InstallPolishTranslations(QCoreApplication& app);

} // namespace zarvo

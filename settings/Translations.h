#pragma once
// Qt's own texts (file and folder dialogs, standard buttons, context menus)
// in Russian, as the rest of the program speaks.
namespace mv {
// Installs Qt's Russian translations from the system's translations folder
// once per process; false when they are not there (Qt's English then stays).
bool LoadQtTranslations();
} // namespace mv

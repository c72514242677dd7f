#include "import_commands.h"

#include <QFile>
#include <QFileInfo>

#include "application.h"
#include "import_window.h"
#include "main_window.h"
#include "person_duplicates_window.h"
#include "question_dialog.h"
#include "statement_duplicates_window.h"

namespace gorn {

void miImpSved25Click(TfmMain& main, dk::TdmGORN& dm, int tag) {
    const uint8_t kind = static_cast<uint8_t>(tag);
    ui::OpenDialog& dlg = main.dlgOpnSpis;
    if (kind == 2) {
        dlg.setFileName(QStringLiteral("Spisok.dbf"));
        dlg.setFilter(QStringLiteral("Данные \"Данник\" DOS-версии 2.*|Spisok.dbf;Doxod.dbf;Vicet.dbf;Object.dbf"));
        dlg.setTitle(QStringLiteral("Выбор файлов данных \"Данник\" DOS-версии 2.*"));
    } else {
        dlg.setFileName(QStringLiteral("Spisok32.dbf"));
        dlg.setFilter(QStringLiteral("Данные \"Данник\" Win-версии 3.2|Spisok32.dbf;SvBase32.dbf;Doxod22.dbf;"
                                     "Vicet22.dbf;NH22.dbf;Spisok32.mdx;SvBase32.mdx;Doxod22.mdx;Vicet22.mdx;NH22.mdx"));
        dlg.setTitle(QStringLiteral("Выбор файлов данных \"Данник\" Win-версии 3.2"));
    }
    if (dlg.initialDir().isEmpty()) dlg.setInitialDir(ui::programFolder());
    if (!dlg.execute()) return;
    const QString folder = QFileInfo(dlg.fileName()).absolutePath();
    dlg.setInitialDir(folder);  // the next choice starts where this one ended
    const std::string source = QFile::encodeName(folder + QLatin1Char('/')).toStdString();
    // Nothing is offered to be emptied for an import that cannot run.
    if (!CheckImportSource(source, kind)) return;
    // "&Отмена" abandons the import; "&Нет" (or a closed question) imports without emptying.
    int answer = AskQuestion(QStringLiteral("Перед выполнением импорта"),
                             QStringLiteral("произвести очистку целевой БД \"Данника\"?"), QString(), true);
    if (answer == 4) return;
    bool empty = false;
    if (answer == 1) {
        answer = AskQuestion(QStringLiteral("Вы совершенно уверены в необходимости"),
                             QStringLiteral("очистки целевой БД \"Данника\"?"), QString(), true);
        if (answer == 4) return;
        empty = answer == 1;
    }
    // The working tables are emptied by the import once every table it needs is open and
    // checked.
    ImportOldData(dm, source, kind, empty);
    if (SpisDblFound) ShowSpisDbl(dm);
    if (SvedDblFound) ShowSvedDbl(dm, kind);
}

void registerImportCommands(TfmMain& main, dk::TdmGORN& dm) {
    main.setCommand(QStringLiteral("miImpSved25Click"),
                    [&main, &dm](int tag) { miImpSved25Click(main, dm, tag); });
}

}  // namespace gorn

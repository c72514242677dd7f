/*
 * Builds the main window from two static tables, the menu rows and the tool-button rows, and maps
 * every action and button to a handler name. Commands are looked up by that name in commands_ only
 * when triggered, so other modules plug theirs in through setCommand at any time. Every item and
 * button stays disabled until FormShow sets started_. The first non-spontaneous show queues
 * FormShow, which waits out conflicting programs, runs the startup check behind the splash and
 * restores the position. The destructor saves the position, closes the settings file and, if
 * DKwsExecClick set RunDKwsOnExit, starts dkws32.EXE from the program folder.
 */
#include "main_window.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "about_window.h"
#include "application.h"
#include "delay.h"
#include "error_box.h"
#include "pictures.h"
#include "question_dialog.h"
#include "shell.h"
#include "start_splash.h"
#include "tags.h"
#include "window_settings.h"
#include "window_titles.h"

namespace gorn {

// Titles FormShow passes to titleCheck. While a top-level window with one of them exists, the
// program either waits for the user or ends.
const QString kDannikTitle = QStringLiteral("\"Данник\"");
const QString kMigrTitle = QStringLiteral("Обновитель \"Данника\"");
const QString kAppTitle = QStringLiteral("Наладка \"Данника\"");
// Cleared at the start of FormShow, set by DKwsExecClick just before close, and read by the
// destructor to decide on the launch.
bool RunDKwsOnExit = false;
// Set by the constructor. The destructor clears it only while it still points at that window, so
// destroying another TfmMain leaves the current pointer alone.
TfmMain* fmMain = nullptr;

namespace {

// Menu and Submenu rows start a new current menu or submenu, and the later Item, SubItem and
// separator rows attach to it. The order of kMenu therefore decides the whole layout.
enum class Row { Menu, Item, Separator, Submenu, SubItem, SubSeparator };

// handler is the key into commands_. Rows that share one, such as miImpSved25 and Win21, reach the
// same command and differ only in the tag it receives.
struct MenuRow {
    Row kind;
    const char* name;
    const char* caption;
    const char* hint;
    int tag;
    const char* handler;  // nullptr: opens a menu
};

// The menu bar, in order; submenu rows are followed by their items.
const MenuRow kMenu[] = {
    {Row::Menu, "FuncMenu", "&Функции", "Функции, выполняемые программой", 0, nullptr},
    {Row::Item, "miImpSved25", "Импорт данных программы \"Данник\" DOS-версий &2.*",
     "Импорт списка данников и  сведений о доходах программы \"Данник\" DOS-версий 2.*", 2,
     "miImpSved25Click"},
    {Row::Item, "Win21", "Импорт данных программы \"Данник\"  &Win-версии 3.2",
     "Импорт списка данников и  сведений о доходах программы \"Данник\" Win-версии 3.2", 3,
     "miImpSved25Click"},
    {Row::Separator, "", "", "", 0, nullptr},
    {Row::Item, "DKwsExec", "&Вызов программы \"Данник\"", "Вызов программы \"Данник\"", 0,
     "DKwsExecClick"},
    {Row::Separator, "", "", "", 0, nullptr},
    {Row::Item, "ExitItem", "Выход", "Выход из программы", 0, "sbnExitClick"},
    {Row::Menu, "miKladr", "КЛАДР", "Работа с классификатором адресов РФ (КЛАДР)", 0, nullptr},
    {Row::Item, "imClassImport", "Импорт записей &Классификатора адресов России (КЛАДР) ДОРТЕК",
     "Импорт записей Kлассификатора адресов России от ДОРТЕК", 0, "imClassImportClick"},
    {Row::Item, "DelKlas", "&Удаление записей из установленного классификатора адресов России (КЛАДР)",
     "Удаление записей из установленного классификатора адресов России от ДОРТЕК", 0,
     "DelKlasClick"},
    {Row::Menu, "miSprTools", "&Настройка справочников",
     "Настройка справочников на конкретное использование их значений", 0, nullptr},
    {Row::Item, "miSpDUl", "Документы, удост. личность", "Документы, удостоверяющие личность", 0,
     "miSpDUlClick"},
    {Row::Item, "miDoh", "Доходы", "Виды доходов", 1, "miSpDUlClick"},
    {Row::Item, "miVichet", "Вычеты", "Виды вычетов", 2, "miSpDUlClick"},
    {Row::Menu, "miDB", "&Сервис Данных", "Сервис по обслуживанию структур данных программы", 0,
     nullptr},
    {Row::Submenu, "miReINdex", "&Переиндексация", "Переиндексация данных программы", 0, nullptr},
    {Row::SubItem, "miFuncDB", "&Списка, Карточек и Справок",
     "Переиндексация списка данников, налог. карточек и справок", 1, "miAllDataClick"},
    {Row::SubItem, "miReindKLadr", "&Классификатора адресов",
     "Переиндексация классификатора адресов (КЛАДР)", 2, "miAllDataClick"},
    {Row::SubItem, "miReindSprav", "Справо&чников", "Переиндексация справочников", 3,
     "miAllDataClick"},
    {Row::SubSeparator, "", "", "", 0, nullptr},
    {Row::SubItem, "miAllData", "&Всех данных", "Переиндексация всех данных программы", 0,
     "miAllDataClick"},
    {Row::Submenu, "miPack", "&Уплотнение", "Уплотнение данных программы", 0, nullptr},
    {Row::SubItem, "miPackFuncDB", "&Списка, Карточек и Справок",
     "Уплотнение списка данников, налог. карточек и справок", 5, "miAllDataClick"},
    {Row::SubItem, "miPackKladr", "&Классификатора адресов",
     "Уплотнение классификатора адресов (КЛАДР)", 6, "miAllDataClick"},
    {Row::SubItem, "miPackSprav", "Справо&чников", "Уплотнение справочников", 7, "miAllDataClick"},
    {Row::SubSeparator, "", "", "", 0, nullptr},
    {Row::SubItem, "miPackAll", "&Всех данных", "Уплотнение всех данных программы", 4,
     "miAllDataClick"},
    {Row::Submenu, "miEmpty", "Очистка", "Очистка (удаление всех записей) ", 0, nullptr},
    {Row::SubItem, "miEmptySved", "&Сведений о доходах (Справок и Налоговых карточек)",
     "Очистка сведений о доходах ", 10, "miEmptySvedClick"},
    {Row::SubSeparator, "", "", "", 0, nullptr},
    {Row::SubItem, "miEmptyDB", "Сведений о доходах и списка данников",
     "Очистка сведений о доходах и списка данников", 11, "miEmptySvedClick"},
    {Row::Menu, "HelpMenu", "&Помощь", "В состоянии разработки", 0, nullptr},
    {Row::Item, "AboutItem", "&О программе...", "Краткая информация о программе", 0,
     "AboutItemClick"},
};

// x is the left edge inside SpeedPanel. Every button is 30 by 29 at y 2, so sbnDKDOS2 covers 9 to
// 39 and sbnDKW2 starts at 42.
struct ButtonRow {
    int x;
    const char* name;
    const char* hint;
    int tag;
    const char* handler;
    Glyph glyph;
};

// Each row names a handler, so the loop below connects every button without a null check. The
// import buttons carry the same tags (2, 3) as their menu items.
const ButtonRow kButtons[] = {
    {9, "sbnDKDOS2",
     "Импорт списка данников и  сведений о доходах программы \"Данник\" DOS-версий 2.*", 2,
     "miImpSved25Click", Glyph::ImportDos},
    {42, "sbnDKW2",
     "Импорт списка данников и  сведений о доходах программы \"Данник\" Win-версии 3.2", 3,
     "miImpSved25Click", Glyph::ImportWin},
    {113, "sbnKladrI", "Импорт записей Kлассификатора адресов России от ДОРТЕК", 0,
     "imClassImportClick", Glyph::KladrImport},
    {146, "sbnKladrD", "Удаление записей из установленного классификатора адресов России от ДОРТЕК",
     0, "DelKlasClick", Glyph::KladrRemove},
    {184, "sbnDKExec", "Вызов программы \"Данник\"", 0, "DKwsExecClick", Glyph::RunDannik},
    {234, "sbnExit", "Выход из программы", 0, "sbnExitClick", Glyph::Exit},
};

// The tables hold UTF-8 literals, and each one is converted when it is used.
QString u(const char* s) { return QString::fromUtf8(s); }

// A pixel size keeps the text the same number of pixels high whatever the screen's point scaling.
QFont msSansSerif() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

}  // namespace

// fmMain is set before anything else, so it points at this window during the rest of construction.
TfmMain::TfmMain(QWidget* owner) : ui::Form(owner), dlgOpnSpis(this) {
    fmMain = this;
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Наладка для программы \"Данник\""));
    setWindowIcon(QIcon(titlePicture().scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    setFont(msSansSerif());

    // the built-in commands; the others come from the integration (setCommand)
    commands_.insert(QStringLiteral("DKwsExecClick"), [this](int) { DKwsExecClick(); });
    commands_.insert(QStringLiteral("sbnExitClick"), [this](int) { sbnExitClick(); });
    commands_.insert(QStringLiteral("AboutItemClick"), [this](int) { AboutItemClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false);
    layout->setMenuBar(MainMenu);
    QMenu* menu = nullptr;
    QMenu* sub = nullptr;
    // menu and sub start null, so an Item or Separator row needs an earlier Menu row and a SubItem
    // or SubSeparator row needs an earlier Submenu row.
    for (const MenuRow& r : kMenu) {
        QAction* a = nullptr;
        switch (r.kind) {
            case Row::Menu:
                menu = MainMenu->addMenu(u(r.caption));
                a = menu->menuAction();
                menu->setObjectName(u(r.name));
                break;
            case Row::Submenu:
                sub = menu->addMenu(u(r.caption));
                sub->setObjectName(u(r.name));
                a = sub->menuAction();
                break;
            case Row::Item: a = menu->addAction(u(r.caption)); break;
            case Row::SubItem: a = sub->addAction(u(r.caption)); break;
            case Row::Separator: menu->addSeparator(); break;
            case Row::SubSeparator: sub->addSeparator(); break;
        }
        // Separators produce no action, so they get no name, tag, items_ entry or handler.
        if (!a) continue;
        a->setObjectName(u(r.name));
        a->setStatusTip(u(r.hint));
        ui::setTag(a, r.tag);
        items_.insert(u(r.name), a);
        // Only the sender's handler name is stored. The lambda looks the command up when
        // triggered, so a command registered later through setCommand works without reconnecting.
        if (r.handler) {
            handlerOf_.insert(a, u(r.handler));
            connect(a, &QAction::triggered, this, [this, a] { runCommand(handlerOf_.value(a), a); });
        }
    }
    // value() returns nullptr for a missing name, so the ExitItem row must stay in kMenu for this
    // call.
    items_.value(QStringLiteral("ExitItem"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    // items_ also holds the menu and submenu actions, so each of them is added to the window too.
    for (QAction* a : items_) addAction(a);  // shortcuts work while the menu is closed

    SpeedPanel = new QFrame(this);
    SpeedPanel->setObjectName(QStringLiteral("SpeedPanel"));
    SpeedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SpeedPanel->setFixedHeight(33);
    for (const ButtonRow& r : kButtons) {
        auto* b = new QToolButton(SpeedPanel);
        b->setObjectName(u(r.name));
        b->setGeometry(r.x, 2, 30, 29);
        b->setAutoRaise(true);
        b->setIcon(glyphIcon(r.glyph));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(u(r.hint));
        b->setStatusTip(u(r.hint));
        ui::setTag(b, r.tag);
        buttons_.insert(u(r.name), b);
        // Actions and buttons share handlerOf_. updateCommands tells them apart with qobject_cast.
        handlerOf_.insert(b, u(r.handler));
        connect(b, &QToolButton::clicked, this, [this, b] { runCommand(handlerOf_.value(b), b); });
    }
    layout->addWidget(SpeedPanel);

    imScr = new QLabel(this);
    imScr->setObjectName(QStringLiteral("imScr"));
    imScr->setScaledContents(true);
    // An ignored size policy keeps a large picture from enlarging the window, and scaled contents
    // stretch the picture to whatever space the layout gives.
    imScr->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(imScr, 1);

    StatusBar = new QFrame(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(26);
    auto* bar = new QHBoxLayout(StatusBar);
    bar->setContentsMargins(0, 2, 0, 0);
    bar->setSpacing(2);
    // Panel 0 shows the version at a fixed width. Panel 1 takes the rest and receives hints
    // through ShowHint.
    for (int i = 0; i < 2; ++i) {
        auto* p = new QLabel(StatusBar);
        p->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        QFont f = msSansSerif();
        p->setFont(f);
        QPalette pal = p->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        p->setPalette(pal);
        panels_.push_back(p);
    }
    panels_[0]->setFixedWidth(100);
    panels_[0]->setAlignment(Qt::AlignCenter);
    panels_[0]->setText(QStringLiteral("Версия 3.2w"));
    panels_[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // a long hint is cut at the panel's edge instead of widening the window
    panels_[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(panels_[0]);
    bar->addWidget(panels_[1], 1);
    layout->addWidget(StatusBar);

    setDesignBounds(200, 108, 544, 122);
    // started_ is still false here, so this disables every item and button until FormShow ends.
    updateCommands();

    // FormCreate
    ui::setHintHandler([this](const QString& h) { ShowHint(h); });
    // Paired with CloseIniFile in the destructor.
    OpenIniFile(QStringLiteral("Gorn32"));
    ui::setProcessFormats(QStringLiteral("dd.mm.yyyy"), QLatin1Char('.'), QLatin1Char(','),
                          QLatin1Char(' '));
}

// The hint handler is dropped first, so no hint reaches ShowHint while the window is being torn
// down.
TfmMain::~TfmMain() {
    // FormDestroy
    ui::setHintHandler(nullptr);
    // Runs before CloseIniFile, while the settings file opened in the constructor is still open.
    ui::guarded([this] { SaveFormPos(this); });
    CloseIniFile();
    if (RunDKwsOnExit) {
        // the window is down: no command may run during the wait
        setEnabled(false);
        // A pause before the main product is started from the program folder.
        ui::Delay(500, false);
        ui::ExecFile(nullptr, QDir(ui::programFolder()).filePath(QStringLiteral("dkws32.EXE")),
                     QString(), ui::swShowNormal);
    }
    if (fmMain == this) fmMain = nullptr;
}

// An empty function removes the handler. Either way updateCommands runs again; for example,
// registering imClassImportClick enables both imClassImport and sbnKladrI once startup has
// finished.
void TfmMain::setCommand(const QString& handler, std::function<void(int)> command) {
    if (command)
        commands_.insert(handler, std::move(command));
    else
        commands_.remove(handler);
    updateCommands();
}

void TfmMain::updateCommands() {
    for (auto it = handlerOf_.cbegin(); it != handlerOf_.cend(); ++it) {
        // An item is on only after startup and only while a command exists for its handler name.
        // The result is recomputed for every entry on each call.
        const bool on = started_ && commands_.contains(it.value());
        if (auto* a = qobject_cast<QAction*>(it.key())) a->setEnabled(on);
        if (auto* b = qobject_cast<QToolButton*>(it.key())) b->setEnabled(on);
    }
}

// The started_ check repeats the disabled state, so a trigger arriving before startup does
// nothing. value() returns a copy, so a command that replaces itself through setCommand keeps
// running on its own copy. The tag comes from the sender: Win21 and sbnDKW2 both pass 3.
void TfmMain::runCommand(const QString& handler, QObject* sender) {
    if (!started_) return;
    const auto command = commands_.value(handler);
    if (command) ui::guarded([&] { command(ui::tagOf(sender)); });
}

void TfmMain::ShowHint(const QString& hint) { panels_[1]->setText(hint); }

void TfmMain::showEvent(QShowEvent* e) {
    ui::Form::showEvent(e);
    // Only the first show the program asks for starts FormShow. Spontaneous shows from the window
    // system and later showings are ignored.
    if (!shown_ && !e->spontaneous()) {
        shown_ = true;
        // runs inside the message loop, so that a refusal can end it
        QTimer::singleShot(0, this, [this] { ui::guarded([this] { FormShow(); }); });
    }
}

// Loops while the titled window exists. An ok answer checks again, so the user can close the other
// program and continue. Any other answer ends the application and returns false, which stops
// FormShow.
bool TfmMain::titleCheck(const QString& title, const QString& line1) {
    while (ui::topLevelWindowExists(title)) {
        if (AskQuestion(line1, QStringLiteral("для работы \"Наладки\" ее надо закрыть"),
                        QStringLiteral("Продолжать?"), false) != ui::mrOk) {
            ui::terminateApplication();
            ui::processMessages();
            return false;
        }
    }
    return true;
}

// Runs once, from the zero-delay timer queued in showEvent.
void TfmMain::FormShow() {
    RunDKwsOnExit = false;
    ui::Delay(300);
    if (!titleCheck(kDannikTitle, QStringLiteral("Выполняется программа \"Данник\""))) return;
    if (!titleCheck(kMigrTitle, QStringLiteral("Выполняется программа \"Обновитель версий\""))) return;

    ui::setHourglassCursor();
    splash_ = new TfmProgOpen(this);
    splash_->show();
    ui::processMessages();
    // startCheck_ may be unset, in which case no check runs. splash_ is a QPointer, so every later
    // use is skipped if the splash window is destroyed during the check.
    const bool checked = ui::guarded([this] {
        if (startCheck_) startCheck_(*splash_);
    });
    // The position and title picture are restored only when guarded reports that the check went
    // through.
    if (checked) {
        LoadFormPos(this);
        if (splash_) imScr->setPixmap(splash_->titlePicture());
    }
    // also after a failed check: the program goes on with the default cursor
    if (splash_) splash_->close();
    ui::setDefaultCursor();
    // Set on both paths, so the commands become usable even after a failed check.
    started_ = true;
    updateCommands();
}

// Only an ok answer sets RunDKwsOnExit and closes the window. The launch itself happens in the
// destructor.
void TfmMain::DKwsExecClick() {
    if (AskQuestion(QStringLiteral("Вызов программы \"Данник\""),
                    QStringLiteral("автоматически закроет \"Наладку\""), QStringLiteral("Продолжать?"),
                    false) == ui::mrOk) {
        RunDKwsOnExit = true;
        close();
    }
}

void TfmMain::sbnExitClick() { close(); }

void TfmMain::AboutItemClick() { ShowAbout(); }

}  // namespace gorn

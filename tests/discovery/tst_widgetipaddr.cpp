/*
 * Sends key clicks to a WidgetIPAddr in a shown, active window and checks what the user would then
 * see: the address text, the octet with the focus, its cursor and its selection. QtTest calls init
 * and cleanup around each test and each data row, so every key sequence starts from a new editor.
 * press looks up the focus again for each key, so a key that moves the focus decides where the
 * next one lands.
 */
#include "discovery/ipitemvalidator.h"
#include "discovery/widgetipaddr.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// The IP address editor driven by key clicks, each sent to whichever widget
// has the focus, as a user's keyboard would.
class TestWidgetIPAddr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newEditorIsZeroWithFirstOctetSelected();
    void keys_data();
    void keys();
    void copyingAFullOctetCopiesIt();

private:
    // Keys are single characters, typed, or names of the table in the source.
    void press(const QStringList &keys);
    // Index of the octet with the focus, 0 for the leftmost, or -1 when the focus is on no octet.
    int focusedOctet() const;

    // Has no parent, so cleanup deletes it. It owns the editor and, through it, the line edits, so
    // the two members below are valid only between init and cleanup.
    QWidget *m_window = nullptr;
    WidgetIPAddr *m_editor = nullptr;
    QList<QLineEdit *> m_edits;
};

void TestWidgetIPAddr::init()
{
    m_window = new QWidget;
    auto *layout = new QVBoxLayout(m_window);
    m_editor = new WidgetIPAddr(m_window);
    layout->addWidget(m_editor);
    // The position in this list serves as the octet number in all tests, so they need the line
    // edits in order from left to right.
    m_edits = m_editor->findChildren<QLineEdit *>();
    m_window->show();
    // Without an active window QApplication::focusWidget() returns null and press would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestWidgetIPAddr::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// A failed check returns from press alone. The caller goes on to its own comparisons, but the test
// already counts as failed.
void TestWidgetIPAddr::press(const QStringList &keys)
{
    struct NamedKey
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Keys that can't be written as one character. Shift+Tab reaches a widget as Key_Backtab with
    // the Shift modifier, hence the pair for "Backtab".
    static const QHash<QString, NamedKey> named = {
        {"Left", {Qt::Key_Left, Qt::NoModifier}},
        {"Right", {Qt::Key_Right, Qt::NoModifier}},
        {"Home", {Qt::Key_Home, Qt::NoModifier}},
        {"End", {Qt::Key_End, Qt::NoModifier}},
        {"Backspace", {Qt::Key_Backspace, Qt::NoModifier}},
        {"Delete", {Qt::Key_Delete, Qt::NoModifier}},
        {"Return", {Qt::Key_Return, Qt::NoModifier}},
        {"Tab", {Qt::Key_Tab, Qt::NoModifier}},
        {"Backtab", {Qt::Key_Backtab, Qt::ShiftModifier}},
        {"Shift", {Qt::Key_Shift, Qt::NoModifier}},
        {"Ctrl", {Qt::Key_Control, Qt::NoModifier}},
        {"Ctrl+A", {Qt::Key_A, Qt::ControlModifier}},
        {"Ctrl+C", {Qt::Key_C, Qt::ControlModifier}},
    };
    for (const QString &key : keys) {
        // Asked for anew on each turn: in "1 9 2 1" the last digit has to go to the second octet.
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, qPrintable("nothing has the focus for " + key));
        if (named.contains(key)) {
            const NamedKey namedKey = named.value(key);
            QTest::keyClick(target, namedKey.key, namedKey.modifiers);
        } else {
            // A misspelt key name stops here instead of being typed as its first letter.
            QCOMPARE(key.size(), 1);
            QTest::keyClick(target, key.at(0).toLatin1());
        }
        // What a user's next keystroke would find: the queued auto-advance
        // has run.
        QCoreApplication::processEvents();
    }
}

int TestWidgetIPAddr::focusedOctet() const
{
    // The cast gives null for no focus or for another kind of widget, and indexOf then finds
    // nothing and returns -1.
    return m_edits.indexOf(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
}

void TestWidgetIPAddr::newEditorIsZeroWithFirstOctetSelected()
{
    QCOMPARE(m_edits.size(), 4);
    QCOMPARE(m_editor->text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(focusedOctet(), 0);
    // The selection is what lets the first typed digit replace the 0 instead of being added to it.
    QCOMPARE(m_edits[0]->selectedText(), QStringLiteral("0"));
    QCOMPARE(m_editor->maximumWidth(), 120);
    const QList<QLabel *> dots = m_editor->findChildren<QLabel *>();
    QCOMPARE(dots.size(), 3);
    for (const QLabel *dot : dots)
        QCOMPARE(dot->text(), QStringLiteral("."));
    for (const QLineEdit *edit : qAsConst(m_edits)) {
        QVERIFY(qobject_cast<const IPItemValidator *>(edit->validator()));
        QVERIFY(!edit->hasFrame());
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
        QVERIFY(edit->font().fixedPitch());
    }
}

void TestWidgetIPAddr::keys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");

    // Auto-advance and the validator while typing.
    QTest::newRow("three digits move on with the next 0 selected") << "1 9 2"
                                                                   << "192.0.0.0" << 1 << 1 << "0";
    QTest::newRow("the next digit replaces the selected 0") << "1 9 2 1"
                                                            << "192.1.0.0" << 1 << 1 << "";
    QTest::newRow("two digits stay") << "1 0"
                                     << "10.0.0.0" << 0 << 2 << "";
    QTest::newRow("a dot is refused") << "1 0 ."
                                      << "10.0.0.0" << 0 << 2 << "";
    QTest::newRow("a dot does not move on") << "1 9 2 1 6 8 1 . 1"
                                            << "192.168.11.0" << 2 << 2 << "";
    QTest::newRow("whole address, last octet keeps the focus") << "1 0 0 1 0 1 1 0 2 2 5 5"
                                                               << "100.101.102.255" << 3 << 3 << "";
    // 25 is accepted, 256 would be too large, so the 6 is dropped and the octet keeps 25 with the
    // cursor behind it.
    QTest::newRow("above 255 refused") << "2 5 6"
                                       << "25.0.0.0" << 0 << 2 << "";
    QTest::newRow("999 refused") << "9 9 9"
                                 << "99.0.0.0" << 0 << 2 << "";
    QTest::newRow("sign refused") << "+ 1"
                                  << "1.0.0.0" << 0 << 1 << "";
    QTest::newRow("letter refused") << "a 7"
                                    << "7.0.0.0" << 0 << 1 << "";
    // Backtab selects 192 and End drops the selection, so the 3 replaces nothing. It is not
    // inserted, yet typing it moves the focus, unlike the keys without text further down.
    QTest::newRow("a fourth digit is refused, focus moves on") << "1 9 2 Backtab End 3"
                                                               << "192.0.0.0" << 1 << 1 << "0";
    // 001 gives 1 and 010 gives 10, not the octal 8. The cursor at 3 shows that the last field
    // still holds all three characters while text() returns the plain number.
    QTest::newRow("zero-padded octets read as decimal") << "1 9 2 1 6 8 0 0 1 0 1 0"
                                                        << "192.168.1.10" << 3 << 3 << "";

    // Arrow keys at the edges of an octet.
    QTest::newRow("Left at the start of the second octet goes to the end of the first")
        << "1 9 2 Home Left"
        << "192.0.0.0" << 0 << 3 << "";
    QTest::newRow("Left at the start of the first octet does nothing") << "Home Left"
                                                                       << "0.0.0.0" << 0 << 0 << "";
    QTest::newRow("Left inside an octet stays") << "1 0 Left"
                                                << "10.0.0.0" << 0 << 1 << "";
    // The arrow arrives at cursor 0 with nothing selected, whereas Tab selects the whole octet it
    // enters.
    QTest::newRow("Right at the end goes to the start of the next octet")
        << "1 0 Right"
        << "10.0.0.0" << 1 << 0 << "";
    // Backspace deletes the selected 0. In the empty octet cursor 0 is the start and also the end,
    // so Right leaves it.
    QTest::newRow("Right in an empty octet goes on, the octet left becomes 0")
        << "Backspace Right"
        << "0.0.0.0" << 1 << 0 << "";
    QTest::newRow("Right inside an octet stays") << "1 0 Left Right"
                                                 << "10.0.0.0" << 0 << 2 << "";
    QTest::newRow("Right at the end of the last octet does nothing")
        << "1 1 1 2 2 2 2 3 3 4 End Right"
        << "111.222.233.4" << 3 << 1 << "";
    QTest::newRow("Backspace at the start of an octet stays in it") << "1 9 2 Home Backspace"
                                                                    << "192.0.0.0" << 1 << 0 << "";

    // Empty octets: an empty part, and 0 once the octet is left or confirmed.
    QTest::newRow("empty octet gives an empty part") << "1 9 2 Backspace"
                                                     << "192..0.0" << 1 << 0 << "";
    // Same start as the row above, which shows the empty part while the octet still has the focus;
    // only leaving it fills in the 0.
    QTest::newRow("empty octet left becomes 0") << "1 9 2 Backspace Backtab"
                                                << "192.0.0.0" << 0 << 3 << "192";
    QTest::newRow("empty octet confirmed becomes 0") << "Backspace Return"
                                                     << "0.0.0.0" << 0 << 0 << "";

    // Keys that type nothing never move on from a full octet.
    QTest::newRow("Shift+Tab goes back over full octets") << "1 9 2 1 6 8 Backtab Backtab"
                                                          << "192.168.0.0" << 0 << 3 << "192";
    QTest::newRow("Tab from a full octet goes to the next") << "1 9 2 Backtab Tab"
                                                            << "192.0.0.0" << 1 << 1 << "0";
    QTest::newRow("modifier keys in a full octet stay") << "1 9 2 Backtab Shift Ctrl"
                                                        << "192.0.0.0" << 0 << 3 << "192";
    // Left drops the selection made by Backtab, so the selected 192 can only come from Ctrl+A.
    QTest::newRow("select all in a full octet stays") << "1 9 2 Backtab Left Ctrl Ctrl+A"
                                                      << "192.0.0.0" << 0 << 3 << "192";
    // Home comes first so that the cursor at 3 is the work of End and not left over from Backtab.
    QTest::newRow("End in a full octet stays") << "1 9 2 Backtab Home End"
                                               << "192.0.0.0" << 0 << 3 << "";
}

void TestWidgetIPAddr::keys()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, focus);
    QFETCH(int, cursor);
    QFETCH(QString, selected);

    // Two spaces in a row would give an empty key, which fails the length check in press.
    press(keys.split(QLatin1Char(' ')));
    QCOMPARE(m_editor->text(), text);
    // Compared before the cursor and the selection, as those are read from the octet expected to
    // have the focus.
    QCOMPARE(focusedOctet(), focus);
    QCOMPARE(m_edits[focus]->cursorPosition(), cursor);
    QCOMPARE(m_edits[focus]->selectedText(), selected);
}

void TestWidgetIPAddr::copyingAFullOctetCopiesIt()
{
    // Keeps a 192 already on the clipboard from passing for the copied one.
    QApplication::clipboard()->clear();
    // Backtab returns to the full first octet and selects it. Neither Ctrl alone nor Ctrl+C may
    // move on, or the selection to copy would be lost.
    press({"1", "9", "2", "Backtab", "Ctrl", "Ctrl+C"});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("192"));
    QCOMPARE(focusedOctet(), 0);
}

// Widgets, focus and clipboard need the QApplication that this macro creates.
QTEST_MAIN(TestWidgetIPAddr)
#include "tst_widgetipaddr.moc"

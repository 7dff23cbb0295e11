/*
 * Drives a ProfilesPanel in a shown window with simulated mouse, key and wheel input and checks
 * what it displays and what it reports. A test first calls build(), whose callbacks only append
 * names to lists or raise counters, then acts on the panel and compares these records with what it
 * did. The same records prove silence: calls made by code, blocked buttons and the wheel must
 * leave them unchanged. Colours and positions are read from the rendered widgets, with retrying
 * checks where layout, hover or a popup needs the event loop to run first.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "gui/components/elided_label.hpp"
#include "gui/components/profiles_panel.hpp"
#include "gui/components/section_header.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"
#include "panel_test_support.hpp"

using namespace dravolin::gui;

using Names = std::vector<std::string>;

// Qt Test runs the private slots one after another on a single object, so the members outlive a
// test and init() has to reset the records.
class ProfilesPanelTest : public QObject {
    Q_OBJECT

    Names selected;
    Names saved;
    // Like the other lists it keeps call order and repeats, so a click that reported twice would
    // fail the comparison.
    Names deleted;
    int saves_as = 0;
    int folder_opens = 0;
    // Owns the panel through Qt's parent and child tree: destroying the window destroys the panel
    // too. The plain pointer below is therefore valid only from build() until cleanup().
    std::unique_ptr<QWidget> window;
    ProfilesPanel* panel = nullptr;

    // The panel is created without a parent and handed to show_in_window(), which places it in the
    // window kept here. Called by each test and not by init(), because the starting names differ.
    void build(Names profiles) {
        panel = new ProfilesPanel(
            nullptr, std::move(profiles),
            ProfilesPanel::Callbacks{
                .on_profile_select = [this](const std::string& n) { selected.push_back(n); },
                .on_save = [this](const std::string& n) { saved.push_back(n); },
                .on_save_as = [this] { ++saves_as; },
                .on_delete = [this](const std::string& n) { deleted.push_back(n); },
                .on_open_folder = [this] { ++folder_opens; },
            });
        window = panel_test::show_in_window(panel);
    }

    // Returns the item texts as displayed, so a change mark or an escaped character is part of the
    // result. A shown name that is not listed is missing here, since the panel puts it in the
    // placeholder text.
    QStringList offered() const {
        QStringList names;
        for (int i = 0; i < panel->profile_dropdown()->count(); ++i)
            names << panel->profile_dropdown()->itemText(i);
        return names;
    }

    // Opens the list with a click on the drop-down and clicks the row `row`.
    void pick(int row) {
        // The row must exist: an index outside the model has no rectangle to click. A failed wait
        // in here returns from pick() only, so the calling test goes on to its next check, though
        // it is already counted as failed.
        QComboBox& dropdown = *panel->profile_dropdown();
        QTest::mouseClick(&dropdown, Qt::LeftButton);
        QAbstractItemView* list = dropdown.view();
        QTRY_VERIFY(list->isVisible());
        // The list ignores releases for a double-click interval after it opens, so that the
        // opening click's release picks nothing; a person is slower than that anyway.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // visualRect() answers in the viewport's coordinates, which is why the move and the click
        // go to the viewport and not to the view.
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // Waits until the list has closed, so that a following pick() opens it afresh instead of
        // clicking on a popup that is still up.
        QTRY_VERIFY(!list->isVisible());
    }

    // Clicks both buttons, so one call shows that Save and Delete hand over the same name. It is
    // also used while saving is blocked, where neither click may report.
    void save_and_delete() {
        QTest::mouseClick(panel->save_button(), Qt::LeftButton);
        QTest::mouseClick(panel->delete_button(), Qt::LeftButton);
    }

  private slots:
    void init() {
        selected.clear();
        saved.clear();
        deleted.clear();
        saves_as = 0;
        folder_opens = 0;
    }

    // Qt Test calls this also when a failed check has left the test early, so no window stays open
    // into the next one.
    void cleanup() { window.reset(); }

    // The constructor and set_profiles() both turn an empty list into the single name Default.
    // That name then works like an ordinary entry, and the two buttons report it.
    void an_empty_list_offers_default() {
        build({});
        QCOMPARE(offered(), QStringList{"Default"});
        QCOMPARE(panel->get_current_profile(), std::string("Default"));
        panel->set_profiles({});
        QCOMPARE(panel->profiles(), Names{"Default"});
        save_and_delete();
        QCOMPARE(saved, Names{"Default"});
        QCOMPARE(deleted, Names{"Default"});
    }

    // A signal that fires only on a change would miss the second pick of row 1. The picks 1, 1, 0
    // must give Beta, Beta, Alpha, and showing Alpha at the start must add nothing to them.
    void picking_reports_also_the_name_already_shown() {
        build({"Alpha", "Beta", "Gamma"});
        QCOMPARE(panel->get_current_profile(), std::string("Alpha"));
        pick(1);
        QCOMPARE(panel->get_current_profile(), std::string("Beta"));
        pick(1);
        pick(0);
        QCOMPARE(selected, (Names{"Beta", "Beta", "Alpha"}));
        save_and_delete();
        QCOMPARE(saved, Names{"Alpha"});
        QCOMPARE(deleted, Names{"Alpha"});
    }

    // The shown name is kept apart from the list: once the new list lacks Beta, the drop-down
    // offers Alpha and Gamma while Save and Delete still act on Beta.
    void a_shown_name_that_left_the_list_stays_shown() {
        build({"Alpha", "Beta"});
        pick(1);
        // Drops the report of the pick above, so the last check of this test sees only the later
        // one.
        selected.clear();
        panel->set_profiles({"Alpha", "Gamma"});
        QCOMPARE(offered(), (QStringList{"Alpha", "Gamma"}));
        QCOMPARE(panel->get_current_profile(), std::string("Beta"));
        // With no entry selected the name is drawn as placeholder text, which Qt would normally
        // tint; it has to be as white as a listed name.
        QCOMPARE(shown_text_color(*panel->profile_dropdown()), QString("#ffffff"));
        save_and_delete();
        QCOMPARE(saved, Names{"Beta"});
        QCOMPARE(deleted, Names{"Beta"});

        // set_current_profile() takes listed names only: Nobody leaves Beta shown, Gamma is
        // accepted. Neither call reports, so the pick of row 0 is the only entry in the record at
        // the end.
        panel->set_current_profile("Nobody");
        QCOMPARE(panel->get_current_profile(), std::string("Beta"));
        panel->set_current_profile("Gamma");
        QCOMPARE(panel->get_current_profile(), std::string("Gamma"));
        pick(0);
        QCOMPARE(selected, Names{"Alpha"});
    }

    void a_list_that_keeps_the_shown_name_keeps_showing_it() {
        build({"Alpha", "Beta"});
        pick(1);
        // Beta moves from row 1 to row 0. The selection has to follow the name; holding on to the
        // old index would show Alpha.
        panel->set_profiles({"Beta", "Alpha", "Zeta"});
        QCOMPARE(panel->get_current_profile(), std::string("Beta"));
        QCOMPARE(panel->profile_dropdown()->currentIndex(), 0);
    }

    // The shown entry wears the mark of a change, wherever it is shown; the callbacks get the
    // label without it.
    void the_mark_of_a_change_stays_with_the_shown_entry() {
        build({"Alpha", "Beta"});
        panel->set_modified(true);
        // The mark is part of the item's text, so code that needs the name must ask
        // get_current_profile() and not the drop-down.
        QCOMPARE(offered(), (QStringList{"Alpha \u2022", "Beta"}));
        QCOMPARE(panel->profile_dropdown()->currentText(), QString("Alpha \u2022"));
        QCOMPARE(panel->get_current_profile(), std::string("Alpha"));
        save_and_delete();
        QCOMPARE(saved, Names{"Alpha"});
        QCOMPARE(deleted, Names{"Alpha"});

        // The changed flag belongs to the panel and not to an entry: showing Beta takes the mark
        // off Alpha and puts it on Beta without another set_modified() call.
        panel->show_profile("Beta");
        QCOMPARE(offered(), (QStringList{"Alpha", "Beta \u2022"}));
        pick(0);
        QCOMPARE(selected, Names{"Alpha"});
        panel->set_profiles({"Alpha", "Beta", "Gamma"});
        // Unlike set_current_profile(), show_profile() accepts a name that is not listed. No row
        // wears the mark then; the placeholder carries both the name and the mark.
        panel->show_profile("Gone");  // its file was deleted
        QCOMPARE(offered(), (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(panel->profile_dropdown()->placeholderText(), QString("Gone \u2022"));
        QCOMPARE(panel->get_current_profile(), std::string("Gone"));

        panel->set_modified(false);
        QCOMPARE(panel->profile_dropdown()->placeholderText(), QString("Gone"));
        // Going back to a listed name after the flag was cleared must not bring the mark back on
        // any row.
        panel->show_profile("Gamma");
        QCOMPARE(offered(), (QStringList{"Alpha", "Beta", "Gamma"}));
    }

    // The panel does not make names unique. Row 1 is the second Alpha, and picking it reports the
    // bare name, so the receiver cannot tell it from row 0.
    void duplicates_are_offered_twice() {
        build({"Alpha", "Alpha", "Beta"});
        QCOMPARE(offered(), (QStringList{"Alpha", "Alpha", "Beta"}));
        pick(1);
        QCOMPARE(selected, Names{"Alpha"});
    }

    void add_and_remove() {
        build({"Alpha", "Beta"});
        pick(1);
        // A new name goes to the end and does not become the shown one; Beta, picked before,
        // stays.
        panel->add_profile("Gamma");
        panel->add_profile("Alpha");  // already offered
        QCOMPARE(offered(), (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(panel->get_current_profile(), std::string("Beta"));

        // Removing an unknown name changes nothing, and removing an entry other than the shown one
        // leaves the shown one alone, although its row moves from 1 to 0.
        panel->remove_profile("Nobody");
        QCOMPARE(offered().size(), 3);
        panel->remove_profile("Alpha");
        QCOMPARE(offered(), (QStringList{"Beta", "Gamma"}));
        QCOMPARE(panel->get_current_profile(), std::string("Beta"));
        // The shown entry itself goes, so the panel has to show another; Gamma is the only one
        // left to take its place.
        panel->remove_profile("Beta");
        QCOMPARE(panel->get_current_profile(), std::string("Gamma"));
        panel->remove_profile("Gamma");  // the last name stays
        QCOMPARE(offered(), QStringList{"Gamma"});
        QCOMPARE(panel->get_current_profile(), std::string("Gamma"));
        QCOMPARE(selected, Names{"Beta"});  // only the pick reported
    }

    void the_wheel_over_the_drop_down_picks_nothing() {
        build({"Alpha", "Beta", "Gamma"});
        QComboBox& dropdown = *panel->profile_dropdown();
        panel_test::hover(dropdown);
        const QPointF at = QPointF(dropdown.rect().center());
        // An angle of 120 is one notch of an ordinary wheel, negative towards the user. A
        // drop-down that obeyed would go from row 0 to 1, to 2 and back to 1, so the three notches
        // cannot cancel out and hide a change.
        for (int notch : {-120, -120, 120}) {
            QWheelEvent wheel(at, QPointF(dropdown.mapToGlobal(at.toPoint())), QPoint(),
                              QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(&dropdown, &wheel);
        }
        // Both checks are needed: one shows that the selection did not move, the other that no
        // callback ran on the way.
        QCOMPARE(panel->get_current_profile(), std::string("Alpha"));
        QVERIFY(selected.empty());
    }

    // The drop-down takes the row's room up to 150 px, whatever its names' widths.
    void the_drop_down_is_150_wide_or_what_the_row_leaves() {
        // One-letter names keep the text from being what makes the drop-down 150 wide.
        build({"A", "B"});
        window->resize(420, window->height());
        // The layout follows the resize through the event loop, so the width is retried and not
        // read once.
        QTRY_COMPARE(panel->profile_dropdown()->width(), 150);
        // At the smallest width the window asks for, the drop-down has to give way, but not below
        // 90: widths from 90 to 149 pass.
        window->resize(window->minimumSizeHint().width(), window->height());
        QTRY_VERIFY(panel->profile_dropdown()->width() < 150);
        QVERIFY(panel->profile_dropdown()->width() >= 90);
    }

    void save_as_sits_below_save_and_delete_and_asks_for_no_name() {
        build({"Alpha", "Beta"});
        QPushButton& save_as = *panel->save_as_button();
        QCOMPARE(save_as.text(), QString("Save as..."));
        // As wide as Save and Delete together, below them.
        const QRect save = panel->save_button()->geometry();
        // geometry() is relative to the parent widget, so comparing these rectangles needs the
        // three buttons to share one parent.
        const QRect remove = panel->delete_button()->geometry();
        QCOMPARE(save_as.geometry().left(), save.left());
        QCOMPARE(save_as.geometry().right(), remove.right());
        // bottom() is the last pixel row inside a rectangle, so a greater top means that the
        // buttons do not overlap.
        QVERIFY(save_as.geometry().top() > save.bottom());
        QCOMPARE(panel_test::pixel(save_as, QPoint(save_as.width() / 2, 4)), QColor("#151519"));
        QTest::mouseClick(&save_as, Qt::LeftButton);
        QCOMPARE(saves_as, 1);
        QVERIFY(saved.empty() && deleted.empty() && selected.empty());
    }

    // The folder action waits for a folder; without one nothing can be saved, and the buttons
    // say why instead of failing on a click.
    void the_folder_the_notice_and_saving_blocked() {
        build({"Alpha"});
        QPushButton& open = *panel->open_folder_button();
        QCOMPARE(open.text(), QString("Open profiles folder"));
        QVERIFY(!panel->notice_label()->isVisible());
        // Without a notice the panel ends 15 below Save as, as it did before there was one.
        const int plain_height = panel->sizeHint().height();
        // Adding 1 to bottom() gives the height down to the button's lower edge, and 15 is the
        // margin. With a bottom of 200 the panel would have to ask for 216.
        QCOMPARE(plain_height, panel->save_as_button()->geometry().bottom() + 1 + 15);
        QVERIFY(!open.isEnabled());
        // No folder has been set yet, so the button is disabled and the click must not reach the
        // callback.
        QTest::mouseClick(&open, Qt::LeftButton);
        QCOMPARE(folder_opens, 0);

        // The second argument is the reason that the usual folder is not in use. It becomes the
        // second line of the tool tip, which the section header shows as well.
        panel->set_folder("/home/u/profiles", "The usual folder could not be used: read-only");
        QVERIFY(open.isEnabled());
        QCOMPARE(open.toolTip(), QString("Profiles folder: /home/u/profiles\n"
                                         "The usual folder could not be used: read-only"));
        QCOMPARE(panel->findChild<SectionHeader*>()->toolTip(), open.toolTip());
        QTest::mouseClick(&open, Qt::LeftButton);
        QCOMPARE(folder_opens, 1);
        // Not clipped: the whole label fits the button.
        QVERIFY(open.fontMetrics().horizontalAdvance(open.text()) < open.width());

        // A long notice takes one line cut to the panel's width, never a wider panel; the
        // tool tip has it whole.
        const int width = panel->width();
        const std::string notice =
            "Could not load Array.json (the top-level value must be an "
            "object); Trunc.json (parse error at line 1, column 28). "
            "Showing \"Beta\".";
        panel->set_notice(notice);
        ElidedLabel& label = *panel->notice_label();
        QVERIFY(label.isVisible());
        // notice() gives back the whole text, whatever part of it the label has room for.
        QCOMPARE(panel->notice(), notice);
        QCOMPARE(label.toolTip().toStdString(), notice);
        // 0x2026 is the ellipsis that stands for the cut end. The cut depends on the label's final
        // width, hence the retry.
        QTRY_VERIFY(label.text().endsWith(QChar(0x2026)));
        QVERIFY(label.text().startsWith("Could not load Array.json"));
        QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= label.width());
        QCOMPARE(panel->width(), width);
        QVERIFY(label.height() < 2 * label.fontMetrics().height());  // one line

        // The reason serves as the switch: giving one disables all three buttons and becomes their
        // tool tip.
        panel->set_saving_blocked("Profiles cannot be saved: no folder could be written");
        for (QPushButton* button :
             {panel->save_button(), panel->save_as_button(), panel->delete_button()}) {
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->toolTip(),
                     QString("Profiles cannot be saved: no folder could be written"));
        }
        // These clicks land on disabled buttons. Nothing has been saved or deleted in this test
        // before, so the records must still be empty.
        save_and_delete();
        QTest::mouseClick(panel->save_as_button(), Qt::LeftButton);
        QVERIFY(saved.empty() && deleted.empty() && saves_as == 0);

        // Empty texts undo both states: the buttons work again, and the hidden notice gives its
        // height back, so the panel asks for exactly the height it had at the start.
        panel->set_saving_blocked({});
        panel->set_notice({});
        QVERIFY(!panel->notice_label()->isVisible());
        QCOMPARE(panel->sizeHint().height(), plain_height);
        save_and_delete();
        QCOMPARE(saved, Names{"Alpha"});
    }

    // A name holding line breaks or other control characters shows on one line, escaped; the
    // callbacks get it as it is, also when it is shown without being listed.
    void control_characters_in_names_show_escaped() {
        build({"Two\nlines", "Tab\there"});
        // The doubled backslashes in the expected texts are single ones on screen: the one line
        // break character in the name is shown as a backslash and an n.
        QCOMPARE(offered(), (QStringList{"Two\\nlines", "Tab\\there"}));
        QCOMPARE(panel->profile_dropdown()->currentText(), QString("Two\\nlines"));
        pick(1);
        QCOMPARE(selected, Names{"Tab\there"});
        // The new list lacks the shown name, so it moves to the placeholder, which must be escaped
        // in the same way as the rows.
        panel->set_profiles({"Other"});
        QCOMPARE(panel->profile_dropdown()->placeholderText(), QString("Tab\\there"));
        save_and_delete();
        QCOMPARE(saved, Names{"Tab\there"});
        QCOMPARE(deleted, Names{"Tab\there"});
        // Character 7 is shown by its code in two hexadecimal digits, where the line break and the
        // tab above have a letter of their own.
        panel->show_profile("Bell\a");
        QCOMPARE(panel->get_current_profile(), std::string("Bell\a"));
        QCOMPARE(panel->profile_dropdown()->placeholderText(), QString("Bell\\x07"));
    }

    // An entry whose file cannot be read wears the mark of a key that cannot be pressed, a dashed
    // outline in the warning colour with its name muted, and says why in its tool tip; a pick of
    // it still reaches the controller, which says why it does not load.
    void unreadable_entries_are_marked_in_the_list() {
        build({});
        // The second argument gives a reason for each unreadable name. A name without one counts
        // as readable, and unreadable_reason() answers with an empty string for it.
        panel->set_profiles({"Alpha", "Gone"},
                            {{"Gone", "it is a link to /x.json, which does not exist"}});
        QCOMPARE(panel->unreadable_reason("Gone"),
                 std::string("it is a link to /x.json, which does not exist"));
        QCOMPARE(panel->unreadable_reason("Alpha"), std::string());
        QComboBox& dropdown = *panel->profile_dropdown();
        QVERIFY(dropdown.itemData(1, Qt::ToolTipRole).toString().contains("which does not exist"));
        // A readable entry must have no tool tip data at all, not just a different text.
        QVERIFY(!dropdown.itemData(0, Qt::ToolTipRole).isValid());

        // Opened by hand and not through pick(), because the list has to stay open while its
        // pixels are read.
        QTest::mouseClick(&dropdown, Qt::LeftButton);
        QAbstractItemView& list = *dropdown.view();
        QTRY_VERIFY(list.isVisible());
        const QRect alpha = list.visualRect(list.model()->index(0, 0));
        const QRect gone = list.visualRect(list.model()->index(1, 0));
        const QColor warning(QString::fromStdString(dravolin::gui::color("status_paused")));
        QVERIFY(panel_test::shows_color(*list.viewport(), gone, warning, 30));
        QVERIFY(!panel_test::shows_color(*list.viewport(), alpha, warning, 30));
        // Muted: its name is drawn well darker than a plain entry's, inside the outline.
        const QImage image = list.viewport()->grab().toImage();
        // The text is light on a dark ground, so the lightest pixel of a row stands for its name.
        // Leaving out 4 pixels on each side keeps the outline from being measured instead.
        auto brightest_text = [&image](const QRect& row) {
            int lightest = 0;
            for (int y = row.top() + 4; y <= row.bottom() - 4; ++y)
                for (int x = row.left() + 4; x <= row.right() - 4; ++x)
                    lightest = std::max(lightest, image.pixelColor(x, y).lightness());
            return lightest;
        };
        // Lightness runs from 0 to 255. With a plain name at 255, a marked one passes up to 214;
        // on failure the two measured values are printed.
        QVERIFY2(brightest_text(gone) + 40 < brightest_text(alpha),
                 qPrintable(QString("%1 %2").arg(brightest_text(gone)).arg(brightest_text(alpha))));
        // Escape closes the list without picking, so the pick that follows is the only report.
        QTest::keyClick(&list, Qt::Key_Escape);
        QTRY_VERIFY(!list.isVisible());
        pick(1);
        QCOMPARE(selected, Names{"Gone"});
    }

    void buttons_and_list_take_their_looks() {
        build({"Alpha", "Beta"});
        QPushButton& save = *panel->save_button();
        // A point near the left edge at half height, meant to hit the button's fill and not its
        // label.
        const QPoint inside(8, save.height() / 2);
        QCOMPARE(panel_test::pixel(save, inside), QColor("#d4a017"));
        QCOMPARE(panel_test::pixel(*panel->delete_button(), inside), QColor("#dc3545"));
        QComboBox& dropdown = *panel->profile_dropdown();
        QCOMPARE(panel_test::pixel(dropdown, QPoint(4, dropdown.height() / 2)), QColor("#1a1a1f"));
        // The two ends of the drop-down differ: the left one has the dark fill of the field, the
        // right one the same gold as Save.
        QCOMPARE(panel_test::pixel(dropdown, QPoint(dropdown.width() - 4, dropdown.height() / 2)),
                 QColor("#d4a017"));
#ifndef Q_OS_WIN  // under Wine a pointer moved by the test gives a button no hover state
        panel_test::hover(save);
        QTRY_COMPARE(panel_test::pixel(save, inside), QColor("#e6b422"));
#endif

        QTest::mouseClick(&dropdown, Qt::LeftButton);
        // The list lives in a popup window of its own, so the colour near its lower edge is
        // sampled from that window and not from the drop-down.
        QWidget& list = *dropdown.view()->window();
        QTRY_VERIFY(list.isVisible());
        QCOMPARE(panel_test::pixel(list, QPoint(list.width() / 2, list.height() - 3)),
                 QColor("#151519"));
        QTest::keyClick(dropdown.view(), Qt::Key_Escape);
        QTRY_VERIFY(!list.isVisible());
        // Opening the list and leaving it with Escape must not count as a pick.
        QVERIFY(selected.empty());
    }
};

// Supplies main() with a QApplication. The class with Q_OBJECT is declared in a source file, so
// its generated moc code has to be included below it.
QTEST_MAIN(ProfilesPanelTest)
#include "profiles_panel_test.moc"

// The Debian package as scripts/package.sh makes it: checked by Debian's and freedesktop's own
// validators, unpacked into a temporary root, and the unpacked program started under Xvfb for a
// user whose home and XDG folders are temporary: its window appears, it writes the default
// profile in the per-user data folder, and the close box ends it with status 0.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_x11/program_run.hpp"

using dravolin::test_support::PATIENCE_MS;
using dravolin::test_support::ProgramRun;

namespace {

// Base name shared by the desktop entry, the metainfo file and the icons, so the paths checked
// below differ only in folder and suffix.
const QString APP_ID = "com.dravolin.spammer";

// The status stays -1 unless the process ended normally, so a check for 0 also fails on a crash, a
// timeout or a tool that is not installed.
struct Result {
    int status = -1;
    QString output;  // standard output and error together
};

// Blocks until the process ends. A program that cannot start makes waitForFinished return false,
// as a timeout does, and both give the default Result with empty output. On a timeout the QProcess
// destructor kills what still runs.
Result run(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // cpack and lintian take a while on a loaded machine.
    if (!process.waitForFinished(240000)) return {};
    // After a crash exitCode() means nothing, hence the look at exitStatus() first.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

}  // namespace

// QtTest runs initTestCase first and skips the other cases if it fails, so they can rely on _deb
// and the unpacked tree without checking them again.
class DebianPackageTest : public QObject {
    Q_OBJECT

  private:
    // Both folders are members because they must last through all the cases; their destructors
    // remove them.
    QTemporaryDir _dist;
    QTemporaryDir _root;
    QString _deb;

    QString _unpacked(const QString& path) const { return _root.filePath(path); }

  private slots:
    // Every other case works on the package that this one makes and unpacks.
    void initTestCase() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DRAVOLIN_LINUX_BUILD", DRAVOLIN_BUILD_DIR);
        environment.insert("DRAVOLIN_DIST", _dist.path());
        Result made = run(DRAVOLIN_SOURCE_DIR "/scripts/package.sh", {"debian"}, environment);
        QVERIFY2(made.status == 0, qPrintable(made.output));
        // The count is checked before debs[0] is used, since QCOMPARE leaves the function on an
        // empty list.
        const QStringList debs = QDir(_dist.path()).entryList({"*.deb"});
        QCOMPARE(debs.size(), 1);
        // Three numeric parts and no Debian revision: 1.2.3 passes, 1.2.3-1 does not.
        QVERIFY2(QRegularExpression(R"(^dravolin-spammer_\d+\.\d+\.\d+_amd64\.deb$)")
                     .match(debs[0])
                     .hasMatch(),
                 qPrintable(debs[0]));
        _deb = _dist.filePath(debs[0]);
        QVERIFY2(made.output.contains(debs[0]), qPrintable(made.output));
        // -x only extracts the files: nothing is installed and no maintainer script runs, so root
        // is not needed.
        Result unpacked = run("dpkg-deb", {"-x", _deb, _root.path()});
        QVERIFY2(unpacked.status == 0, qPrintable(unpacked.output));
    }

    void lintian_reports_no_error() {
        Result checked = run("lintian", {"--fail-on", "error", _deb});
        QVERIFY2(checked.status == 0, qPrintable(checked.output));
        // An error on the very first line has no line break before it, hence the second test.
        QVERIFY2(!checked.output.contains("\nE: ") && !checked.output.startsWith("E: "),
                 qPrintable(checked.output));
    }

    void the_control_file_names_the_libraries_and_the_fonts() {
        Result depends = run("dpkg-deb", {"--field", _deb, "Depends"});
        QCOMPARE(depends.status, 0);
        // A substring test, because an entry may carry a version bound, as in "libc6 (>= 2.34)".
        for (const char* package : {"libqt6widgets6", "libqt6network6", "libxi6", "libxtst6",
                                    "libc6", "fonts-dejavu-core", "fonts-liberation2"}) {
            QVERIFY2(depends.output.contains(package), qPrintable(depends.output));
        }
    }

    // Chinese, Japanese and Korean profile names need a face beyond the two above.
    void the_control_file_recommends_a_cjk_fallback_font() {
        Result recommends = run("dpkg-deb", {"--field", _deb, "Recommends"});
        QCOMPARE(recommends.status, 0);
        QVERIFY2(recommends.output.contains("fonts-wqy-microhei"), qPrintable(recommends.output));
    }

    void the_desktop_entry_and_the_metadata_are_valid() {
        // The validator can print warnings and still exit with 0, so the output has to be empty
        // too.
        Result entry = run("desktop-file-validate",
                           {_unpacked("usr/share/applications/" + APP_ID + ".desktop")});
        QVERIFY2(entry.status == 0 && entry.output.isEmpty(), qPrintable(entry.output));
        Result metadata =
            run("appstreamcli", {"validate", "--no-net", "--pedantic",
                                 _unpacked("usr/share/metainfo/" + APP_ID + ".metainfo.xml")});
        QVERIFY2(metadata.status == 0, qPrintable(metadata.output));
    }

    void the_files_are_where_a_desktop_looks_for_them_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "usr/bin/dravolin-spammer";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // arg() replaces both %1 markers at once: 48 gives "48x48".
            const QString folder = QString("%1x%1").arg(size);
            QTest::newRow(qPrintable("icon " + folder))
                << "usr/share/icons/hicolor/" + folder + "/apps/" + APP_ID + ".png";
        }
        QTest::newRow("copyright") << "usr/share/doc/dravolin-spammer/copyright";
    }

    void the_files_are_where_a_desktop_looks_for_them() {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(_unpacked(path)).isFile(), qPrintable(path));
        if (path.contains("/icons/")) {
            // Counted from 0, field 4 of usr/share/icons/hicolor/48x48/apps/... is "48x48". An
            // image that fails to load has size 0x0 and so fails the comparison.
            const QString folder = path.section('/', 4, 4);
            QImage icon(_unpacked(path));
            QCOMPARE(QString("%1x%2").arg(icon.width()).arg(icon.height()), folder);
        }
    }

    void the_unpacked_program_keeps_its_profiles_per_user() {
        QTemporaryDir home;
        ProgramRun program;
        program.set_program(_unpacked("usr/bin/dravolin-spammer"));
        QProcessEnvironment& environment = program.environment();
        environment.insert("HOME", home.filePath("home"));
        // Each variable's name doubles as its folder's name, which is why the profile path below
        // begins with XDG_DATA_HOME. filePath() only composes a path; it creates no folder.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            environment.insert(name, home.filePath(name));
        }
        Display* display = XOpenDisplay(nullptr);
        QVERIFY(display != nullptr);
        QVERIFY(program.start(display));

        const QString profile =
            home.filePath("XDG_DATA_HOME/dravolin-spammer/profiles/Default.json");
        QVERIFY2(QFileInfo(profile).isFile(), program.output().constData());
        // Nothing beside the program, writable as its folder is here.
        QCOMPARE(QDir(_unpacked("usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"dravolin-spammer"});

        // Needs the display connection still open, so XCloseDisplay comes last.
        dravolin::test_support::send_delete_window(display, *program.window());
        QVERIFY(program.wait_for_exit());
        QVERIFY(program.exited_cleanly());
        XCloseDisplay(display);
    }
};

// No QGuiApplication is needed: the test reaches the display through Xlib, and QImage loads files
// without one.
QTEST_GUILESS_MAIN(DebianPackageTest)
#include "debian_package_test.moc"

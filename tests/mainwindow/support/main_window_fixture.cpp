#include "main_window_fixture.h"

#include "ini_file.h"

#include <QFile>
#include <QtTest>

MainWindowFixture::MainWindowFixture() {
    qputenv("VK4410_CONFIG_DIR", dir.path().toLocal8Bit());
}

MainWindowFixture::~MainWindowFixture() {
    form.reset();
    qunsetenv("VK4410_CONFIG_DIR");
}

QString MainWindowFixture::iniPath() const {
    return dir.filePath(QStringLiteral("vk4410EV.ini"));
}

QByteArray MainWindowFixture::iniBytes() const {
    QFile f(iniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void MainWindowFixture::setting(const QString &section, const QString &key, const QString &value) {
    WriteProfileString(section, key, value, iniPath());
}

QString MainWindowFixture::setting(const QString &section, const QString &key) const {
    return GetProfileString(section, key, QStringLiteral("<missing>"), iniPath());
}

CountingForm2 &MainWindowFixture::start() {
    form = std::make_unique<CountingForm2>(state, dialogs, serial, usb);
    form->setEndProgram([this] { ++programEnds; });
    form->Form_Load();
    return *form;
}

CountingForm2 &MainWindowFixture::startTester() {
    setting(QStringLiteral("system"), QStringLiteral("Autotest Mode"), QStringLiteral("True"));
    return start();
}

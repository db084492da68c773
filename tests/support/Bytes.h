/*
 * Moves whole files between disk and memory as raw bytes, and encodes text into a named charset to
 * build the expected side of a comparison.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTest>

// Small helpers for tests that look at real files byte by byte.
inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    // The marker text keeps an unopenable file distinct from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    // QFile creates the file but not its parent folders.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray encoded(const char* codec, const QString& text) {
    QStringEncoder e(codec);
    return e.encode(text);
}

inline QByteArray sjis(const QString& text) {
    return encoded("Shift_JIS", text);
}

#pragma once
// Shared by the fuzz targets: a Qt core application for the process (some parsers use
// text codecs and time zones) and an assertion that stays on in release builds.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

inline void FuzzInitQt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/QORException.h"

// Runs body and expects an EQORException with the given code.
#define EXPECT_QOR_ERROR(code, body)                                                                         \
    do {                                                                                                     \
        try {                                                                                                \
            body;                                                                                            \
            ADD_FAILURE() << "expected engine error " << (code);                                             \
        } catch (const EQORException& e) {                                                                   \
            EXPECT_EQ(e.Code(), (code)) << e.what();                                                         \
        }                                                                                                    \
    } while (0)

// The code of the engine error that f raises, or 0 when it raises none.
inline int QORErrorCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const EQORException& e) {
        return e.Code();
    }
    return 0;
}

/*
 * Checks that ProcessMessages runs the installed pump hook, runs nothing once the hook is cleared,
 * and counts every call either way.
 */
#include "platform/Application.h"

#include <gtest/gtest.h>

TEST(Application, PumpsThroughTheInstalledHook)
{
    int calls = 0;
    zarvo::Application.SetMessagePump([&] { ++calls; });
    zarvo::Application.ResetPumpCount();
    zarvo::Application.ProcessMessages();
    zarvo::Application.SetMessagePump({});
    zarvo::Application.ProcessMessages();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(zarvo::Application.PumpCount(), 2u);
}

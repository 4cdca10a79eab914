// SPDX-License-Identifier: GPL-3.0-or-later
// The line the program prints for the toolkit's fatal errors.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "app/live/toolkit_errors.h"

namespace {

std::string textOf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = toolkitErrorText(format, args);
    va_end(args);
    return text;
}

}  // namespace

TEST(ToolkitErrors, OnePrefixThenTheToolkitsOwnWords) {
    // The toolkit's own formats: some carry an " ERROR: " marker of their own, some do not.
    EXPECT_EQ(textOf(" ERROR:  Function <%s> called with no current window defined.",
                     "glutPostRedisplay"),
              "Function <glutPostRedisplay> called with no current window defined.");
    EXPECT_EQ(textOf("failed to open display '%s'", ":99999"), "failed to open display ':99999'");
    EXPECT_EQ(textOf("%s", std::string(3000, 'x').c_str()), std::string(3000, 'x'));
}

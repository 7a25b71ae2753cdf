// Binding outside libraries by the names their users ask for.

#include "Control/stream/cDLL.h"

#include <gtest/gtest.h>

#include <cstring>

namespace trackfuse {
namespace {

TEST(cDLL, AMissingLibraryLoadsNothingAndEveryCallSaysExportMissing) {
  cDLL dll;
  // Set beforehand to show that even a failed load puts it back to false.
  dll.IsCDECL(true);
  EXPECT_FALSE(dll.LoadDLL("no_such_library.dll"));
  EXPECT_EQ(dll.ModuleHandle(), nullptr);
  EXPECT_FALSE(dll.IsCDECL());
  try {
    // strlen exists in the running process, so the throw shows that without a loaded library there
    // is no fallback to it.
    dll.CallFunc<int>("strlen", "abc");
    FAIL() << "no throw";
  } catch (const ComponentError& e) {
    EXPECT_EQ(e.Number(), 1);
    EXPECT_STREQ(e.what(), "Export missing!");
  }
}

TEST(cDLL, NamesMapToThisPlatformsLibrariesAndExportsResolveByName) {
  cDLL dll;
  ASSERT_TRUE(dll.LoadDLL("MSVCRT.DLL")); // names are not case-sensitive
  EXPECT_NE(dll.ModuleHandle(), nullptr);
  EXPECT_EQ(dll.CallFunc<size_t>("strlen", "trackfuse"), 9u);
  EXPECT_GT(dll.CallFunc<int>("getpid"), 0);                      // no arguments
  EXPECT_THROW(dll.CallFunc<int>("StrLen", "x"), ComponentError); // export names are case-sensitive
  dll.UnloadDLL();
  EXPECT_EQ(dll.ModuleHandle(), nullptr);
  // The same call worked before the unload, so no address found earlier may be used again.
  EXPECT_THROW(dll.CallFunc<size_t>("strlen", "x"), ComponentError);

  // One name can stand for several files, listed in a fixed order.
  EXPECT_EQ(cDLL::LibraryFilesFor("vorbis.dll"),
            (std::vector<std::string>{"libvorbis.so.0", "libvorbisenc.so.2"}));
  EXPECT_EQ(cDLL::LibraryFilesFor("lame_enc.dll"), std::vector<std::string>{"libmp3lame.so.0"});
}

TEST(cDLL, ARedirectStandsInForANameWhileItLives) {
  {
    // The inner block ends the redirect's life, so that the last check sees the usual mapping
    // again.
    cDLL::ScopedRedirect redirect("lame_enc.dll", {"libno-such-lame.so"});
    // Redirected in lower case and asked for in upper case: a redirect ignores case too.
    EXPECT_EQ(cDLL::LibraryFilesFor("LAME_ENC.DLL"),
              std::vector<std::string>{"libno-such-lame.so"});
    cDLL dll;
    // The redirect replaces the usual file rather than preceding it, so the load fails instead of
    // falling back.
    EXPECT_FALSE(dll.LoadDLL("lame_enc.dll"));
    EXPECT_TRUE(dll.LoadDLL("msvcrt.dll")); // other names are untouched
  }
  EXPECT_EQ(cDLL::LibraryFilesFor("lame_enc.dll"), std::vector<std::string>{"libmp3lame.so.0"});
}

} // namespace
} // namespace trackfuse

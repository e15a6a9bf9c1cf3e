// SPDX-License-Identifier: MIT
// The switch between the builds of the pixel loops: BRISVANE_KERNELS names the one that runs.
#include "imageview/kernels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(KernelSwitch, EachValueChoosesItsBuild) {
  const TIEKernels& Fastest = *KernelTables().back();
  ASSERT_STREQ(KernelTables().front()->Name, "baseline");
  struct TCase {
    const char* Asked;
    const TIEKernels* Want;
    bool Complains;
  };
  std::vector<TCase> Cases = {{nullptr, &Fastest, false}, {"", &Fastest, false},
                              {"baseline", KernelTables().front(), false}, {"plain", &Fastest, true},
                              {"Baseline", &Fastest, true}, {"avx512", &Fastest, true}};
  for (const TIEKernels* K : KernelTables()) Cases.push_back({K->Name, K, false});
  for (const TCase& C : Cases) {
    const std::string Asked = C.Asked ? C.Asked : "(unset)";
    std::string Complaint;
    EXPECT_EQ(&ChooseKernels(C.Asked, Complaint), C.Want) << Asked;
    if (C.Complains) {
      EXPECT_NE(Complaint.find(std::string("BRISVANE_KERNELS=") + C.Asked), std::string::npos) << Complaint;
      EXPECT_EQ(Complaint.find('\n'), std::string::npos) << "one line: " << Complaint;
    } else {
      EXPECT_EQ(Complaint, "") << Asked;
    }
  }
}

// The suite runs again with the baseline forced: there the view's table must be the baseline,
// or those runs test the faster build twice.
TEST(KernelSwitch, TheViewRunsTheBuildTheEnvironmentNames) {
  const char* Asked = std::getenv("BRISVANE_KERNELS");
  std::string Complaint;
  EXPECT_EQ(&Kernels(), &ChooseKernels(Asked, Complaint)) << (Asked ? Asked : "(unset)");
  if (Asked && *Asked && Complaint.empty()) {
    EXPECT_STREQ(Kernels().Name, Asked);
  }
}

// An unknown value says so once on standard error, and the program goes on with the fastest.
TEST(KernelSwitch, AnUnknownValueGetsOneLine) {
  char Self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", Self, sizeof Self - 1), 0);
  const std::string Command = std::string("BRISVANE_KERNELS=sse9 '") + Self +
                              "' --gtest_filter=KernelSwitch.TheViewRunsTheBuildTheEnvironmentNames 2>&1 >/dev/null";
  FILE* Child = popen(Command.c_str(), "r");
  ASSERT_NE(Child, nullptr);
  std::string Errors;
  char Buffer[256];
  while (std::fgets(Buffer, sizeof Buffer, Child)) Errors += Buffer;
  EXPECT_EQ(pclose(Child), 0) << Errors;
  EXPECT_EQ(Errors, "brisvane: BRISVANE_KERNELS=sse9 is not a build this processor runs; using " +
                        std::string(KernelTables().back()->Name) + "\n");
}

}  // namespace

// SPDX-License-Identifier: MIT
// Random runs of user actions, sent as real Qt events into the real form and checked after every
// action against a small reference model (support/modelrun.h): the anchor pair, the zoom, the open
// stroke, the undo and redo entries, the pixels each action may change, where the view maps each
// pixel and what the window shows. Failing runs shrink to a short case. The resident memory after
// each run must stay within a bound stated from the design (support/residentmemory.h).
//
// BRISVANE_ACTIONS sets how many actions to run (about; whole runs); RC_PARAMS is rapidcheck's own
// (seed=..., max_size=... for run length). BRISVANE_REPORT_EVERY prints rate and memory.
#include <rapidcheck.h>

#include <limits>
#include <vector>

#include "support/formfixture.h"
#include "support/modelrun.h"
#include "support/residentmemory.h"
#include "support/useraction.h"

namespace {

namespace gen = rc::gen;

rc::Gen<int> GenKeys() {
  return gen::weightedElement<int>({{6, Qt::NoModifier},
                                    {5, Qt::ControlModifier},
                                    {5, Qt::AltModifier},
                                    {2, Qt::ControlModifier | Qt::AltModifier},
                                    {1, Qt::ShiftModifier},
                                    {1, Qt::ControlModifier | Qt::ShiftModifier},
                                    {1, Qt::AltModifier | Qt::ShiftModifier}});
}

rc::Gen<TWhere> GenWhere() {
  const auto Make = [](TWhere::TKind Kind) { return [Kind](int A, int B) { return TWhere{Kind, A, B}; }; };
  return gen::weightedOneOf<TWhere>({
      // Permille of the view's size, a little beyond it on every side.
      {10, gen::apply(Make(TWhere::InView), gen::inRange(-50, 1051), gen::inRange(-50, 1051))},
      // Logical pixels about the view's top-left corner.
      {2, gen::apply(Make(TWhere::Origin), gen::inRange(-3, 4), gen::inRange(-3, 4))},
      // Near a bitmap edge: 0..4 about the left or top one, 5..9 about the right or bottom one, 10 the middle.
      {3, gen::apply(Make(TWhere::BitmapEdge), gen::inRange(0, 11), gen::inRange(0, 11))},
      // ±3·10^(|A|-1) logical pixels: up to far beyond the range of int.
      {2, gen::apply(Make(TWhere::Far), gen::inRange(-10, 11), gen::inRange(-10, 11))},
  });
}

rc::Gen<TAction> GenAction() {
  const auto Mouse = [](TAction::TKind Kind) {
    return [Kind](TWhere W, int Keys, int Button) {
      TAction A;
      A.Kind = Kind;
      A.Where = W;
      A.Keys = Keys;
      A.Button = Button;
      return A;
    };
  };
  const auto Sized = [](TAction::TKind Kind) {
    return [Kind](int V, int V2) {
      TAction A;
      A.Kind = Kind;
      A.Value = V;
      A.Value2 = V2;
      return A;
    };
  };
  const auto Button = gen::weightedElement<int>({{12, Qt::LeftButton}, {1, Qt::RightButton}, {1, Qt::MiddleButton}});
  const auto Wheel = gen::weightedOneOf<int>({
      {6, gen::map(gen::inRange(-6, 7), [](int N) { return N * 120; })},
      {2, gen::inRange(-119, 120)},                                             // fine wheels add up to a notch
      {2, gen::map(gen::inRange(-2000, 2001), [](int N) { return N * 120; })},  // far past either bound
      {1, gen::element(std::numeric_limits<int>::max(), std::numeric_limits<int>::min())},
  });
  const auto KeyCode = gen::weightedElement<int>({{8, Qt::Key_Z},
                                                  {6, Qt::Key_Y},
                                                  {1, Qt::Key_Backspace},
                                                  {1, Qt::Key_A},
                                                  {1, Qt::Key_Escape},
                                                  {1, Qt::Key_Delete},
                                                  {1, Qt::Key_Space},
                                                  {1, Qt::Key_Control},
                                                  {1, Qt::Key_Alt}});
  return gen::weightedOneOf<TAction>({
      {24, gen::apply(Mouse(TAction::Press), GenWhere(), GenKeys(), Button)},
      {3, gen::apply(Mouse(TAction::DoubleClick), GenWhere(), GenKeys(), Button)},
      {24, gen::apply(Mouse(TAction::Move), GenWhere(), GenKeys(),
                      gen::weightedElement<int>({{6, Qt::LeftButton}, {1, Qt::NoButton}}))},
      {18, gen::apply(Mouse(TAction::Release), GenWhere(), GenKeys(), Button)},
      {8, gen::apply([Sized](int Delta) { return Sized(TAction::Wheel)(Delta, 0); }, Wheel)},
      {2, gen::weightedOneOf<TAction>({
              {2, gen::apply(Sized(TAction::Resize), gen::inRange(1, 9), gen::inRange(1, 40))},
              {3, gen::apply(Sized(TAction::Resize), gen::inRange(100, 1700), gen::inRange(36, 1100))},
              {1, gen::apply(Sized(TAction::Resize), gen::inRange(1700, 4001), gen::inRange(1000, 2501))},
          })},
      {1, gen::apply(Sized(TAction::MoveWindow), gen::inRange(-500, 3000), gen::inRange(-500, 2000))},
      {12, gen::apply(
               [](int Code, int Keys) {
                 TAction A;
                 A.Kind = TAction::Key;
                 A.Value = Code;
                 A.Keys = Keys;
                 return A;
               },
               KeyCode,
               gen::weightedElement<int>({{8, Qt::ControlModifier},
                                          {2, Qt::ControlModifier | Qt::ShiftModifier},
                                          {1, Qt::NoModifier},
                                          {1, Qt::AltModifier},
                                          {1, Qt::AltModifier | Qt::ShiftModifier},
                                          {1, Qt::ControlModifier | Qt::AltModifier}}))},
      {4, gen::apply(
              [](TWhere W, bool Far, int X, int Y, bool Circle) {
                TAction A;
                A.Kind = TAction::Shape;
                A.Where = W;
                A.Value = Far ? X : 0;
                A.Value2 = Far ? Y : 0;
                A.Button = Circle ? 1 : 0;
                return A;
              },
              GenWhere(), gen::arbitrary<bool>(), gen::suchThat(gen::inRange(-11, 12), [](int C) { return C != 0; }), gen::inRange(-11, 12),
              gen::weightedElement<bool>({{3, true}, {1, false}}))},
  });
}

long long EnvNumber(const char* Name, long long Default) {
  const QByteArray Value = qgetenv(Name);
  return Value.isEmpty() ? Default : Value.toLongLong();
}

class RandomActionsTest : public FormFixture {};

}  // namespace

TEST_F(RandomActionsTest, EveryActionKeepsTheModelsPromises) {
  const long long Target = EnvNumber("BRISVANE_ACTIONS", 2000);
  TCounters Counters;
  Counters.ReportEvery = EnvNumber("BRISVANE_REPORT_EVERY", 0);
  Counters.NextReport = Counters.ReportEvery;
  if (qEnvironmentVariableIsEmpty("RC_PARAMS")) {
    // A fixed seed by default, so the suite repeats; runs of up to 400 actions, about 100 on average.
    const long long Runs = std::max(1LL, (Target + 99) / 100);
    qputenv("RC_PARAMS", QByteArray("seed=20261221 max_size=400 max_success=") + QByteArray::number(Runs));
  }
  TMemoryBound Memory;
  // A tenth of the run, at most 2000 actions; runs average about 100 actions (RC_PARAMS may set their number).
  const long long Planned = 100LL * rc::detail::configuration().testParams.maxSuccess;
  Memory.WarmUpActions = std::min(2000LL, Planned / 10);
  Memory.Seed = rc::detail::configuration().testParams.seed;
  // The sanitizers' allocator holds freed memory back on purpose; they check for leaks instead.
#if defined(__SANITIZE_ADDRESS__)
  bool Watching = false;
#else
  bool Watching = true;
#endif
  long long NextSample = 0;  // one sample per stretch of about a thousand actions
  const bool Passed = rc::check("random user actions against the model", [&] {
    const auto Actions = *gen::container<std::vector<TAction>>(GenAction());
    const auto SpraySeed = *gen::arbitrary<std::uint32_t>();
    Restart();
    Iv->BrushTool->SprayGenerator.Seed(SpraySeed);
    const QSize StartSize = Form->size();
    try {
      TModelRun Model(Form, Counters);
      for (const TAction& A : Actions) Model.Run(A);
      Model.Finish();
    } catch (...) {
      Watching = false;  // shrinking replays runs, which says nothing about memory
      throw;
    }
    ++Counters.Runs;
    if (Watching && Counters.Actions >= NextSample) {
      NextSample = Counters.Actions + 1000;
      // The window back at its first size, so a large backing store does not count.
      Form->resize(StartSize);
      QCoreApplication::processEvents();
      Watching = Memory.Sample(Counters.Actions);
    }
  });
  EXPECT_TRUE(Passed);
  EXPECT_TRUE(Memory.Failure.empty()) << Memory.Failure;
  Counters.Report();
  if (Memory.BaselineKiB > 0)
    std::printf("resident after each run: at most %lld MiB; %lld MiB after the warm-up, bound %lld MiB\n",
                Memory.HighestKiB / 1024, Memory.BaselineKiB / 1024, (Memory.BaselineKiB + Memory.GrowthKiB) / 1024);
}

// One form through a long session, as a user keeps it open, every action checked as above: what
// the program holds must not grow with the actions it has seen. BRISVANE_SESSION_ACTIONS sets
// the length; RC_PARAMS's seed, when given, the actions.
TEST_F(RandomActionsTest, ALongSessionStaysWithinTheMemoryBound) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator holds freed memory back on purpose; they check for leaks instead";
#endif
  const long long Target = EnvNumber("BRISVANE_SESSION_ACTIONS", 5000);
  const std::uint64_t Seed =
      qEnvironmentVariableIsEmpty("RC_PARAMS") ? 20261221 : rc::detail::configuration().testParams.seed;
  TCounters Counters;
  Counters.ReportEvery = EnvNumber("BRISVANE_REPORT_EVERY", 0);
  Counters.NextReport = Counters.ReportEvery;
  TMemoryBound Memory;
  Memory.WarmUpActions = std::min(500LL, Target / 4);
  Memory.Seed = Seed;
  Iv->BrushTool->SprayGenerator.Seed(Seed);
  const QSize StartSize = Form->size();
  rc::Random Random(Seed);
  const rc::Gen<TAction> Actions = GenAction();
  try {
    TModelRun Model(Form, Counters);
    for (long long I = 1; I <= Target; ++I) {
      const TAction A = Actions(Random.split()).value();
      Model.Run(A);
      if (I % 500 == 0) {
        // Sampled with the window at its first size, so a large backing store does not count.
        TAction Back;
        Back.Kind = TAction::Resize;
        Back.Value = StartSize.width();
        Back.Value2 = StartSize.height();
        Model.Run(Back);
        if (!Memory.Sample(I)) break;
      }
    }
    Model.Finish();
  } catch (const rc::detail::CaseResult& Result) {
    FAIL() << Result.description << " (after " << Counters.Actions << " actions; repeat with RC_PARAMS=\"seed=" << Seed
           << "\")";
  }
  EXPECT_TRUE(Memory.Failure.empty()) << Memory.Failure;
  std::printf("resident every 500 actions: at most %lld MiB; %lld MiB after the warm-up, bound %lld MiB\n",
              Memory.HighestKiB / 1024, Memory.BaselineKiB / 1024, (Memory.BaselineKiB + Memory.GrowthKiB) / 1024);
}

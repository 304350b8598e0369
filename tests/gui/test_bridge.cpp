// test_bridge.cpp -- the worker's way to the GUI thread: postings run in
// order on the GUI thread, questions are answered there, and a closed bridge
// releases a waiting worker.
#include <atomic>
#include <thread>

#include "gui_test.hpp"

namespace velomir::test {
namespace {

class Bridge : public GuiTest {};

TEST_F(Bridge, PostingsRunOnTheGuiThreadInOrder) {
  const auto gui = std::this_thread::get_id();
  std::vector<int> seen;
  std::atomic<bool> wrong_thread{false};
  std::thread worker([&] {
    for (int i = 0; i < 500; ++i) {
      app().bridge->post([&, i] {
        if (std::this_thread::get_id() != gui) wrong_thread = true;
        seen.push_back(i);
      });
    }
  });
  worker.join();
  ASSERT_TRUE(wait_until([&] { return seen.size() == 500; }));
  EXPECT_FALSE(wrong_thread);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST_F(Bridge, PostingsWaitForTheEventLoopAndRunAsTimers) {
  // A posting is scheduled as a zero-delay timer: it runs after a timer
  // that was already due when it arrived.
  std::vector<std::string> order;
  tcl::Obj first = app().tk().command0([&] { order.push_back("after"); });
  tk({"after", 0, tcl::Obj::list({first})});
  std::thread worker([&] { app().bridge->post([&] { order.push_back("posted"); }); });
  worker.join();
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(wait_until([&] { return order.size() == 2; }));
  EXPECT_EQ(order[0], "after");
  EXPECT_EQ(order[1], "posted");
}

TEST_F(Bridge, AskReadsATclVariableOnTheGuiThread) {
  tk({"set", std::string(kVarQuality), 73});
  std::atomic<long long> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    app().bridge->ask([&] { answer = app().tk().get_var(kVarQuality).as_int(); });
    done = true;
  });
  ASSERT_TRUE(wait_until([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer.load(), 73);
}

TEST_F(Bridge, AskRethrowsWhatTheGuiSideThrew) {
  std::atomic<bool> threw{false};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      app().bridge->ask([&] { app().tk().get_var("no_such_variable"); });
    } catch (const tcl::Error&) {
      threw = true;
    }
    done = true;
  });
  ASSERT_TRUE(wait_until([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(threw);
}

TEST_F(Bridge, ClosingReleasesAWaitingWorker) {
  std::atomic<bool> closed_seen{false};
  std::thread worker([&] {
    try {
      app().bridge->ask([] {});
    } catch (const BridgeClosed&) {
      closed_seen = true;
    }
  });
  // The GUI thread does not turn its event loop; it closes instead.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  app().bridge->close();
  worker.join();
  EXPECT_TRUE(closed_seen);
  // After closing, postings are dropped and ask fails at once.
  bool ran = false;
  app().bridge->post([&] { ran = true; });
  pump(50);
  EXPECT_FALSE(ran);
  EXPECT_THROW(app().bridge->ask([] {}), BridgeClosed);
}

}  // namespace
}  // namespace velomir::test

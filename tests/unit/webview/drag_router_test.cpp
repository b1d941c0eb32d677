/*
 * Tests DragRouter, which decides for each drag event whether the web page handles it or the shell
 * reads the dragged file list and raises its own window events. The run helper drives one router
 * through a script of text steps, compares the route each step returns with the expected word, and
 * collects the events the router emits through its callback. Drags are told apart only by address,
 * and the "settled" step stands for a pending leave being confirmed. A second test checks
 * drag_source, which classifies a drag by where it started and whether it offers a file list.
 */
#include "webview/drag_router.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

// Runs one drag scenario written as steps, one per line of the form
//   motion|drop <drag> <page|outside|files> <x> <y> -> <route>
//   leave <drag> -> <page|settle>
//   settled
//   files <drag> <path...|-> -> <page|kept|finish|fail>
// and gives back the window events it raised, each as "<name> <paths> <x>,<y>".
std::vector<std::string> run(const std::vector<std::string>& steps) {
  // Filled by the router's callback in the order the router raises events; returned once all steps
  // have run.
  std::vector<std::string> events;
  DragRouter router([&](std::string_view name, const nlohmann::json& payload) {
    std::string event(name.substr(std::string_view("shell://drag-").size()));
    event += " " + (payload.contains("paths") ? payload["paths"].dump() : std::string("-"));
    event += " " + payload["position"]["x"].dump() + "," + payload["position"]["y"].dump();
    events.push_back(event);
  });
  // Two drags can be told apart; their addresses are all the router looks at.
  static const char drags[2] = {};
  // Any name other than "A" maps to the second address, so steps use only A and B.
  auto drag = [](const std::string& name) -> DragId { return name == "A" ? &drags[0] : &drags[1]; };
  // "page" is a drag from this page, "files" comes from outside with a file list, and any other
  // word counts as outside without one.
  auto source = [](const std::string& name) {
    return name == "page"    ? DragSource::Page
           : name == "files" ? DragSource::OutsideWithFileList
                             : DragSource::Outside;
  };
  auto route_name = [](DragRouter::Route route) {
    switch (route) {
      case DragRouter::Route::Page:
        return "page";
      case DragRouter::Route::ReadFiles:
        return "read";
      case DragRouter::Route::Hold:
        return "hold";
      case DragRouter::Route::Take:
        return "take";
    }
    return "?";
  };
  // SCOPED_TRACE adds the step text to every failure raised in this iteration.
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    std::istringstream in(step);
    std::string action, id, arrow, expected, got;
    in >> action;
    // The arrow word is read only to step past it; the expected route follows it.
    if (action == "motion" || action == "drop") {
      std::string from;
      int x = 0, y = 0;
      in >> id >> from >> x >> y >> arrow >> expected;
      got = route_name(action == "motion" ? router.motion(drag(id), source(from), {x, y})
                                          : router.drop(drag(id), source(from), {x, y}));
    } else if (action == "leave") {
      in >> id >> arrow >> expected;
      // Only Leave::Page prints as "page"; every other value prints as "settle".
      got = router.leave(drag(id)) == DragRouter::Leave::Page ? "page" : "settle";
    } else if (action == "settled") {
      // leave_settled returns nothing to check, so the comparison is skipped.
      router.leave_settled();
      continue;
    } else if (action == "files") {
      in >> id;
      std::vector<std::string> paths;
      // Paths run up to the "->" word; a lone "-" adds nothing, giving a list with no files.
      for (std::string word; in >> word && word != "->";)
        if (word != "-")
          paths.push_back(word);
      in >> expected;
      // Indexed by the numeric value of files_read's result, so these words must stay in the
      // enum's order.
      const char* names[] = {"page", "kept", "finish", "fail"};
      got = names[static_cast<int>(router.files_read(drag(id), paths))];
    } else {
      // A mistyped step fails the test rather than being skipped quietly.
      ADD_FAILURE() << "unknown step";
      continue;
    }
    EXPECT_EQ(got, expected);
  }
  return events;
}

// Each case gets a fresh router from run. Worked: in the third case the first motion asks for the
// list ("read"), the second waits ("hold"), the arriving list raises "enter" at the last position,
// 3,4, and the next motion raises "over" at 5,6. In the fourth, "leave" carries no paths and the
// last position, 1,1.
TEST(DragRouterTest, DecidesWhoseEachDragIsAndWhichWindowEventsComeOut) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> events;
  } cases[] = {
      {"a drag that starts in the page is the page's throughout",
       {"motion A page 5 5 -> page", "motion A page 9 9 -> page", "leave A -> page",
        "drop A page 9 9 -> page", "files A /x -> page"},
       {}},
      {"text from outside is the page's",
       {"motion A outside 1 1 -> page", "leave A -> page", "drop A outside 2 2 -> page"},
       {}},
      {"files from outside: enter once the list is read, then over, and the drop",
       {"motion A files 1 2 -> read", "motion A files 3 4 -> hold", "files A /a /b -> kept",
        "motion A files 5 6 -> take", "leave A -> settle", "drop A files 7 8 -> take", "settled"},
       {R"(enter ["/a","/b"] 3,4)", R"(over ["/a","/b"] 5,6)", R"(drop ["/a","/b"] 7,8)"}},
      {"files dragged over and away: enter, then leave once nothing followed the leave",
       {"motion A files 1 1 -> read", "files A /a -> kept", "leave A -> settle", "settled"},
       {R"(enter ["/a"] 1,1)", "leave - 1,1"}},
      {"coming back before the leave settled keeps the drag going",
       {"motion A files 1 1 -> read", "files A /a -> kept", "leave A -> settle",
        "motion A files 2 2 -> take", "settled", "drop A files 3 3 -> take"},
       {R"(enter ["/a"] 1,1)", R"(over ["/a"] 2,2)", R"(drop ["/a"] 3,3)"}},
      {"a drop before the list arrived waits for it",
       {"motion A files 1 1 -> read", "leave A -> settle", "drop A files 4 4 -> hold", "settled",
        "files A /a -> finish"},
       {R"(enter ["/a"] 4,4)", R"(drop ["/a"] 4,4)"}},
      {"a drop with no motion before it reads the list first",
       {"drop A files 4 4 -> read", "files A /a -> finish"},
       {R"(enter ["/a"] 4,4)", R"(drop ["/a"] 4,4)"}},
      {"a list of links but no file hands the drag to the page",
       {"motion A files 1 1 -> read", "files A - -> kept", "motion A files 2 2 -> page",
        "leave A -> page", "drop A files 3 3 -> page"},
       {}},
      {"a drop that waited for a list without files is refused",
       {"motion A files 1 1 -> read", "drop A files 2 2 -> hold", "files A - -> fail"},
       {}},
      {"a list that arrives after the drag went away is the shell's and changes nothing",
       {"motion A files 1 1 -> read", "leave A -> settle", "settled", "files A /a -> kept"},
       {}},
      {"data the shell never asked for is the page's",
       {"motion A outside 1 1 -> page", "files A /a -> page", "files B /a -> page"},
       {}},
      {"a new drag starts afresh",
       {"motion A files 1 1 -> read", "files A /a -> kept", "drop A files 1 1 -> take",
        "motion B page 2 2 -> page", "drop B page 2 2 -> page", "motion A files 3 3 -> read",
        "files A /c -> kept"},
       {R"(enter ["/a"] 1,1)", R"(drop ["/a"] 1,1)", R"(enter ["/c"] 3,3)"}},
  };
  // Names the case in any failure, on top of the step trace inside run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.steps), c.events);
  }
}

// A drag started in this process belongs to the page whatever it offers; the four rows cover every
// combination of the two flags.
TEST(DragRouterTest, ADragThatStartedHereIsThePagesWhateverItOffers) {
  struct Case {
    bool started_in_this_process;
    bool offers_file_list;
    DragSource source;
  };
  const Case cases[] = {
      {true, true, DragSource::Page},
      {true, false, DragSource::Page},
      {false, true, DragSource::OutsideWithFileList},
      {false, false, DragSource::Outside},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drag_source(c.started_in_this_process, c.offers_file_list), c.source)
        << c.started_in_this_process << " " << c.offers_file_list;
}

}  // namespace
}  // namespace shell

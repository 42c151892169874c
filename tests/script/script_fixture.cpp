/*
 * Runs script text on the fixture's heap, handing errors back as strings, and taps the shared
 * logger through a sink that lasts as long as its LogCapture.
 */
#include "script_fixture.h"

#include <algorithm>

#include "utils/log.h"

namespace kelo::test {

std::string ScriptTest::EvalError(const std::string& text) {
  try {
    Eval(text);
  } catch (const DukErrorException& e) {
    return e.what();
  }
  return {};
}

std::string ScriptTest::Run(const std::string& text) {
  // The text becomes a function body, so it needs `return` to yield a value and its `var`s stay
  // local. A thrown value without a message is shown itself: `throw 42` gives "caught: 42".
  DukValue v = Eval("(function(){ try { return String((function(){" + text +
                    "})()); } catch (e) { return 'caught: ' + (e && e.message !== undefined ? e.message : e); } })()");
  return v.as_string();
}

duk_size_t ScriptTest::ValueRefsLength() {
  DukValue::push_ref_array(ctx);
  duk_size_t n = duk_get_length(ctx, -1);
  duk_pop(ctx);
  return n;
}

duk_int_t ScriptTest::ValueRefsElement(duk_uarridx_t i) {
  DukValue::push_ref_array(ctx);
  duk_get_prop_index(ctx, -1, i);
  // -1 means the slot holds no number, as when i is past the end.
  duk_int_t v = duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : -1;
  duk_pop_2(ctx);
  return v;
}

LogCapture::LogCapture() : m_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(m_out)) {
  m_sink->set_pattern("%v");
  Log* log = Log::Instance();
  m_saved_level = log->GetLogLevel();
  log->SetLogLevel(1);
  m_sink->set_level(spdlog::level::trace);
  log->Current()->sinks().push_back(m_sink);
}

LogCapture::~LogCapture() {
  auto& sinks = Log::Instance()->Current()->sinks();
  // The logger's list shares ownership of the sink, which writes into m_out, so it must be
  // detached before m_out is destroyed.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
  Log::Instance()->SetLogLevel(m_saved_level);
}

std::string LogCapture::Text() {
  Log::Instance()->Flush();
  return m_out.str();
}

}  // namespace kelo::test

// A callable with an identity, so that unsubscribing can find the handler
// that was subscribed. Copies share the identity; two handlers made from the
// same lambda separately are different handlers.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace stilts {

template <typename TSender, typename TArgs>
class EventHandler {
 public:
  using Function = std::function<void(TSender& sender, const TArgs& e)>;

  // An empty handler; subscribing it does nothing.
  EventHandler() = default;

  template <typename F>
  requires(!std::same_as<std::remove_cvref_t<F>, EventHandler> &&
           std::is_invocable_v<F&, TSender&, const TArgs&>) explicit EventHandler(F&& function) {
    Function target(std::forward<F>(function));
    // An empty std::function gives an empty handler, not one that throws
    // when raised.
    if (target) m_Function = std::make_shared<const Function>(std::move(target));
  }

  explicit operator bool() const { return m_Function != nullptr; }

  void operator()(TSender& sender, const TArgs& e) const { (*m_Function)(sender, e); }

  friend bool operator==(const EventHandler&, const EventHandler&) = default;

 private:
  std::shared_ptr<const Function> m_Function;
};

}  // namespace stilts

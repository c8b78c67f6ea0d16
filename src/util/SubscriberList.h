// The handlers of one event, called in subscription order.
#pragma once

#include <algorithm>
#include <vector>

#include "util/EventHandler.h"

namespace stilts {

template <typename TSender, typename TArgs>
class SubscriberList {
 public:
  using Handler = EventHandler<TSender, TArgs>;

  void Subscribe(const Handler& handler) {
    if (handler) m_Handlers.push_back(handler);
  }

  // Removes the most recent subscription of the handler, so a handler
  // subscribed twice has to be unsubscribed twice.
  void Unsubscribe(const Handler& handler) {
    const auto found = std::find(m_Handlers.rbegin(), m_Handlers.rend(), handler);
    if (found != m_Handlers.rend()) m_Handlers.erase(std::next(found).base());
  }

  bool HasSubscribers() const { return !m_Handlers.empty(); }

  // Works on a snapshot: handlers that subscribe or unsubscribe while the
  // event is being raised take effect from the next raise.
  void Raise(TSender& sender, const TArgs& e) const {
    const std::vector<Handler> snapshot = m_Handlers;
    for (const Handler& handler : snapshot) handler(sender, e);
  }

 private:
  std::vector<Handler> m_Handlers;
};

}  // namespace stilts

#pragma once
// Opening web links in the player's browser. Only http and https addresses
// are opened; every request, refused or not, is recorded for tests.
#include <string>
#include <string_view>
#include <vector>

namespace eb {

bool isWebLink(std::string_view url);

class LinkOpener {
  public:
    struct Request {
        std::string url;
        bool accepted;
    };

    // Off by default: tests and headless runs never start a browser.
    void setLaunchEnabled(bool on) { launch_ = on; }

    // True when the address was accepted (and, with launching on, handed to
    // the system); anything else is refused with a warning.
    bool open(std::string_view url);

    const std::vector<Request>& recorded() const { return recorded_; }
    void clearRecorded() { recorded_.clear(); }

  private:
    bool launch_ = false;
    std::vector<Request> recorded_;
};

} // namespace eb

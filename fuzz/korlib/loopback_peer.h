// The far end for fuzz targets of the device library's clients: a TCP server on a loopback
// port of its own that answers the k-th connection since the last SetAnswers with the k-th
// answer (the last one again once they run out): it takes the client's first bytes (the
// request), sends the answer, ends its side and takes what still comes until the client
// closes or a short wait runs out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LoopbackPeer {
  public:
    // Starts serving on 127.0.0.1; the port the clients connect to.
    std::uint16_t Start();
    void SetAnswers(std::vector<std::string> answers);

  private:
    void Serve(int listener);
    std::string NextAnswer();
};

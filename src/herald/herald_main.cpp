// tiltmatch-herald: the scheduler that relays challenges, decides matches and mails the
// results, by mail.
#include <string>
#include <vector>

#include "herald/commands.h"

int main(int argc, char** argv) {
    return cv::herald::RunHerald(std::vector<std::string>(argv + 1, argv + argc));
}

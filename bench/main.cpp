#include <cstdio>
#include <cstring>

// drovenkel-bench: developer benchmarks. Subcommands are added by the subsystems they measure.
int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: drovenkel-bench <command> [args]\n");
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "drovenkel-bench: unknown command %s\n", argv[1]);
    return 2;
}

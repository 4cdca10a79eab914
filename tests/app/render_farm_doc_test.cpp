// SPDX-License-Identifier: GPL-3.0-or-later
// docs/render-farm.md: its Kubernetes manifests have the shape an Indexed Job needs, and every
// recipe runs the same segment and join command lines.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

std::string farmPage() {
    std::ifstream in(std::string(TAVORINE_SOURCE_DIR) + "/docs/render-farm.md");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bodies of the page's fenced blocks of one language.
std::vector<std::string> fencedBlocks(const std::string& page, const std::string& language) {
    std::vector<std::string> blocks;
    const std::string opening = "```" + language + "\n";
    for (std::size_t at = page.find(opening); at != std::string::npos;
         at = page.find(opening, at)) {
        at += opening.size();
        const std::size_t end = page.find("```", at);
        blocks.push_back(page.substr(at, end - at));
        at = end;
    }
    return blocks;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

// What a YAML reader insists on for block mappings and sequences: spaces only, and a line
// indented deeper than the one before only under a "key:" or inside a "- " item.
void expectYamlShape(const std::string& manifest) {
    std::size_t previousIndent = 0;
    bool opensBlock = true;
    for (const std::string& line : lines(manifest)) {
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        const std::size_t indent = line.find_first_not_of(' ');
        EXPECT_EQ(indent % 2, 0u) << line;
        if (indent > previousIndent) {
            EXPECT_TRUE(opensBlock && indent == previousIndent + 2) << line;
        }
        const std::string content = line.substr(indent);
        const bool item = content.rfind("- ", 0) == 0;
        EXPECT_TRUE(item || std::regex_search(content, std::regex("^[A-Za-z]+:( |$)"))) << line;
        previousIndent = indent;
        // A "- key: value" item's further keys line up after its dash.
        opensBlock = content.back() == ':' || item;
    }
}

// The value of the first "key: value" line, quotes removed.
std::string valueOf(const std::string& manifest, const std::string& key) {
    std::smatch match;
    const std::regex line("(^|\n) *(- )?" + key + ": \"?([^\"\n]*)\"?");
    return std::regex_search(manifest, match, line) ? match[3].str() : "";
}

// The name of the first item of the list under `key`.
std::string firstItemName(const std::string& manifest, const std::string& key) {
    std::smatch match;
    return std::regex_search(manifest, match, std::regex(key + ":\n *- name: ([^\n]*)"))
               ? match[1].str()
               : "";
}

// The command a container's shell runs: the one item under "args:".
std::string containerCommand(const std::string& manifest) {
    std::smatch match;
    return std::regex_search(manifest, match, std::regex("args:\n *- ([^\n]*)")) ? match[1].str()
                                                                                 : "";
}

// The tavorine command lines of the shell recipes, continuation lines joined, up to GNU
// parallel's ":::".
std::vector<std::string> recipeCommands(const std::string& page) {
    std::vector<std::string> commands;
    for (std::string block : fencedBlocks(page, "sh")) {
        block = std::regex_replace(block, std::regex(" *\\\\\n *"), " ");
        for (const std::string& line : lines(block)) {
            const std::size_t at = line.find("tavorine ");
            if (at == std::string::npos) continue;
            std::string command = line.substr(at);
            command = command.substr(0, command.find(" :::"));
            commands.push_back(command);
        }
    }
    return commands;
}

TEST(RenderFarmPage, KubernetesJobsHaveTheShapeOfAnIndexedJobAndItsJoin) {
    const std::vector<std::string> manifests = fencedBlocks(farmPage(), "yaml");
    ASSERT_EQ(manifests.size(), 2u);
    const std::string& segments = manifests[0];
    const std::string& join = manifests[1];
    for (const std::string& manifest : manifests) {
        expectYamlShape(manifest);
        EXPECT_EQ(valueOf(manifest, "apiVersion"), "batch/v1");
        EXPECT_EQ(valueOf(manifest, "kind"), "Job");
        EXPECT_EQ(valueOf(manifest, "restartPolicy"), "Never");
        EXPECT_EQ(valueOf(manifest, "mountPath"), valueOf(manifest, "workingDir"));
        EXPECT_EQ(valueOf(manifest, "claimName"), valueOf(segments, "claimName"));
        // The mounted volume is the one the pod declares.
        EXPECT_FALSE(firstItemName(manifest, "volumes").empty());
        EXPECT_EQ(firstItemName(manifest, "volumeMounts"), firstItemName(manifest, "volumes"));
    }
    EXPECT_EQ(valueOf(segments, "completionMode"), "Indexed");
    EXPECT_EQ(valueOf(segments, "completions"), valueOf(segments, "value")) << "one pod per K";
    EXPECT_EQ(valueOf(join, "value"), valueOf(segments, "value"));
    EXPECT_FALSE(valueOf(segments, "parallelism").empty());

    // Where python3 can read YAML, it must read both as the same Jobs.
    int hasYaml = 1;
    shellOutput("python3 -c 'import yaml' 2>/dev/null", &hasYaml);
    if (hasYaml != 0) return;
    for (const std::string& manifest : manifests) {
        int exitCode = 1;
        const std::string read = shellOutput(
            "python3 -c 'import sys, yaml; job = yaml.safe_load(sys.stdin); "
            "body = next(v for v in job.values() if isinstance(v, dict) and \"template\" in v); "
            "print(job[\"kind\"], body.get(\"completionMode\"))' <<'EOF'\n" +
                manifest + "EOF\n",
            &exitCode);
        EXPECT_EQ(exitCode, 0) << read;
        EXPECT_EQ(read, &manifest == &segments ? "Job Indexed\n" : "Job None\n");
    }
}

TEST(RenderFarmPage, EveryRecipeRunsTheSameSegmentAndJoinCommands) {
    const std::string page = farmPage();
    const std::vector<std::string> manifests = fencedBlocks(page, "yaml");
    ASSERT_EQ(manifests.size(), 2u);
    // Segment K of the shell recipes is index K - 1 of the Indexed Job.
    const std::string podSegment =
        std::regex_replace(containerCommand(manifests[0]),
                           std::regex("\\$\\(\\(JOB_COMPLETION_INDEX \\+ 1\\)\\)"), "{}");
    const std::string podJoin = containerCommand(manifests[1]);
    ASSERT_NE(podSegment.find("--segment {}/$N"), std::string::npos) << podSegment;
    ASSERT_NE(podJoin.find("--join"), std::string::npos) << podJoin;
    int segmentRecipes = 0, joinRecipes = 0;
    for (const std::string& command : recipeCommands(page)) {
        if (command.find("--segment") != std::string::npos) {
            EXPECT_EQ(command, podSegment);
            ++segmentRecipes;
        } else if (command.find("--join") != std::string::npos) {
            EXPECT_EQ(command, podJoin);
            ++joinRecipes;
        }
    }
    EXPECT_EQ(segmentRecipes, 2) << "one machine's cores, and hosts over ssh";
    EXPECT_EQ(joinRecipes, 2);
}

}  // namespace

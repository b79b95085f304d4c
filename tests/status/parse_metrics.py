#!/usr/bin/env python3
"""Reads scrapes of /metrics with Prometheus's own parser and prints them as
JSON: one list entry per file, a family name mapped to its type and samples.
A text the parser refuses ends the script with status 1; a missing parser
with status 3 (the test then skips)."""
import json
import sys

try:
    from prometheus_client.parser import text_string_to_metric_families
except ImportError:
    sys.exit(3)

out = []
for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        text = f.read()
    families = {}
    for family in text_string_to_metric_families(text):
        families[family.name] = {
            "type": family.type,
            "samples": [{"name": s.name, "labels": s.labels, "value": s.value}
                        for s in family.samples],
        }
    out.append(families)
json.dump(out, sys.stdout, allow_nan=True)

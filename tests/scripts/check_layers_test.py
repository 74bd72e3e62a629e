#!/usr/bin/env python3
"""Cases of scripts/check_layers.py on small trees planted beside the real cmake/layers.txt."""
import pathlib
import shutil
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / 'scripts'))
import check_layers  # noqa: E402


class LayerCheck(unittest.TestCase):
    def plant(self, files):
        """Problems the check finds in a tree of `files` (path under src/ → text)."""
        with tempfile.TemporaryDirectory() as root:
            root = pathlib.Path(root)
            (root / 'cmake').mkdir()
            shutil.copy(ROOT / 'cmake' / 'layers.txt', root / 'cmake' / 'layers.txt')
            for path, text in files.items():
                (root / 'src' / path).parent.mkdir(parents=True, exist_ok=True)
                (root / 'src' / path).write_text(text)
            return check_layers.check(root)

    def test_includes(self):
        cases = [
            # including file, included path, refused
            ('store/Guard.cpp', 'import/Scanner.h', True),        # upward
            ('store/Guard.h', 'color/engine/Detector.h', True),   # header-only, upward
            ('model/Project.h', 'platform/Log.h', True),          # the model sits below the platform
            ('platform/base/Text.h', 'model/Project.h', True),
            ('import/Scanner.cpp', 'export/Session.h', True),     # engines meet only along an arrow
            ('app/Menu.cpp', 'app/views/Window.h', True),         # view models never reach widgets
            ('store/Store.cpp', 'model/Project.h', False),        # downward, through platform
            ('store/Store.cpp', 'platform/base/Text.h', False),
            ('import/Scanner.cpp', 'color/engine/Detector.h', False),
            ('app/views/Window.cpp', 'app/Menu.h', False),
            ('workspace/views/Pane.cpp', 'workspace/Model.h', False),  # any views/ folder is a widget
            ('app/main.cpp', 'app/views/Window.h', False),         # the executable wires everything
            ('kit/views/Style.cpp', 'review/views/Player.h', True),  # the widget kit knows no screen
            ('kit/views/Style.cpp', 'workspace/Model.h', True),
            ('kit/views/Style.cpp', 'app/Styling.h', False),
            ('review/views/Player.cpp', 'kit/views/Style.h', False),  # every screen's widgets use the kit
            ('color/ui/views/Wheel.cpp', 'kit/views/Style.h', False),
            ('app/Menu.cpp', 'kit/views/Style.h', True),           # view models stay below it
            ('platform/Log.cpp', 'platform/base/Text.h', False),
        ]
        for including, included, refused in cases:
            with self.subTest(including=including, included=included):
                problems = self.plant({including: f'#pragma once\n// x\n  #  include "{included}"\n'})
                self.assertEqual(bool(problems), refused, problems)
                if refused:
                    self.assertTrue(problems[0].startswith(f'src/{including}:3: '), problems)

    def test_includes_that_hide_their_layer_are_refused(self):
        cases = [
            # including file, include line, refused
            ('store/Store.cpp', '#include <model/Project.h>', True),         # a project header in <>
            ('app/views/W.cpp', '#include <app/views/Other.h>', True),      # even one the layer may use
            ('store/Store.cpp', '#include "../model/Project.h"', True),     # climbs out of its folder
            ('store/Store.cpp', '#include "../Guard.h"', True),
            ('app/views/W.cpp', '#include <../app/Menu.h>', True),
            ('store/Store.cpp', '#include <QtCore/QObject>', False),        # outside headers keep <>
            ('store/Store.cpp', '#include <boost/json.hpp>', False),
            ('store/Store.cpp', '#include "model/Project.h"', False),
        ]
        for including, line, refused in cases:
            with self.subTest(including=including, line=line):
                problems = self.plant({including: f'#pragma once\n{line}\n', 'model/Project.h': '',
                                       'app/views/Other.h': '', 'app/Menu.h': ''})
                self.assertEqual(bool(problems), refused, problems)
                if refused:
                    self.assertTrue(problems[0].startswith(f'src/{including}:2: '), problems)

    def test_a_file_outside_every_layer_is_refused(self):
        problems = self.plant({'gadgets/Thing.cpp': ''})
        self.assertEqual(len(problems), 1)
        self.assertIn('belongs to no layer', problems[0])

    def test_includes_beside_the_file_and_system_headers_pass(self):
        self.assertEqual(self.plant({'store/A.cpp': '#include "A.h"\n#include <QObject>\n'}), [])

    def test_a_layer_must_be_listed_before_its_users(self):
        with tempfile.TemporaryDirectory() as root:
            path = pathlib.Path(root) / 'layers.txt'
            path.write_text('model model base\nbase platform/base\n')
            with self.assertRaisesRegex(check_layers.LayerError, 'model uses base, which is not listed above it'):
                check_layers.read_layers(path)


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/env python3
"""Cases of scripts/check_style.py on planted files."""
import pathlib
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / 'scripts'))
import check_style  # noqa: E402

EVERY_RULE = sorted(check_style.PATTERNS)


class StyleCheck(unittest.TestCase):
    def plant(self, files, baseline=''):
        """Problems the check finds, every rule on, in a tree of `files` (path under src/ → text)."""
        with tempfile.TemporaryDirectory() as root:
            root = pathlib.Path(root)
            (root / 'scripts').mkdir()
            (root / 'scripts' / 'style_baseline.txt').write_text(baseline)
            for path, text in files.items():
                (root / 'src' / path).parent.mkdir(parents=True, exist_ok=True)
                (root / 'src' / path).write_text(text)
            return check_style.check(root, EVERY_RULE)

    def test_planted_forms(self):
        cases = [
            # file, line, the rule it breaks (None: passes)
            ('import/Scanner.cpp', 'std::vector<std::thread> helpers;', 'thread'),
            ('handoff/Copies.cpp', 'std::jthread helper([] {});', 'thread'),
            ('color/engine/Pool.h', 'std::thread worker_;', 'thread'),
            ('import/Scanner.cpp', 'const unsigned n = std::thread::hardware_concurrency();', None),
            ('platform/Background.cpp', 'std::thread worker;', None),
            ('platform/SerialExecutor.h', 'std::thread worker_;', None),
            ('platform/media/PlayerSession.h', 'std::thread control_;', None),
            ('review/views/Bar.cpp', 'p.fillRect(r, QColor(255, 255, 255, 20));', 'colour'),
            ('review/views/Bar.cpp', 'const QColor track(40, 40, 40);', 'colour'),
            ('review/views/Bar.cpp', 'QColor c{0.2, 0.2, 0.2};', 'colour'),
            ('review/views/Bar.cpp', 'QColor c = QColor("#1bb3cb");', 'colour'),
            ('review/views/Bar.cpp', 'QColor c = QColor::fromRgbF(0.1, 0.1, 0.1);', 'colour'),
            ('review/views/Bar.cpp', 'p.setPen(Qt::white);', 'colour'),
            ('review/views/Bar.cpp', 'p.setBrush(QColor(Qt::black));', 'colour'),
            ('app/GuideTypesetter.cpp', 'html += "<span style=\'color:#8e8e93\'>";', 'colour'),
            ('app/GuideTypesetter.cpp', 'css = QStringLiteral("background: rgba(255,255,255,0.1)");', 'colour'),
            ('review/views/Bar.cpp', 'p.setPen(palette().color(QPalette::WindowText));', None),
            ('review/views/Bar.cpp', 'QColor dim = accent; dim.setAlphaF(0.5);', None),
            ('review/views/Bar.cpp', 'QColor c(style::appAccentColor());', None),
            ('review/views/Bar.cpp', 'p.setPen(Qt::NoPen);', None),
            ('review/views/Bar.cpp', 'label->setText("Clip #12");', None),
            ('review/views/Bar.cpp', '// a white (#ffffff) hairline, QColor(255, 255, 255)', None),
            ('review/views/Bar.cpp', '/* Qt::white */ int x = 0;', None),
            ('app/Styling.cpp', 'static const QColor accent(34, 211, 238);', None),
            ('kit/views/Style.cpp', 'const QColor window(18, 18, 18);', None),
            ('output_ui/views/Sheet.cpp', 'button->setStyleSheet(QStringLiteral("border:none;"));', 'style-sheet'),
            ('output_ui/views/Sheet.cpp', 'setStyleSheet ( sheet );', 'style-sheet'),
            ('kit/views/Style.cpp', 'app.setStyleSheet(sheet);', None),
            ('output_ui/views/Sheet.cpp', 'const QString styleSheet = label->styleSheet();', None),
            ('import/ScannedVideo.h', 'std::optional<std::filesystem::path> sidecarURL;', 'path-url'),
            ('import/ViewModel.h', 'std::vector<std::filesystem::path> sourceURLs_;', 'path-url'),
            ('import/ViewModel.h', 'std::filesystem::path folderUrl_ {};', 'path-url'),
            ('import/ViewModel.cpp', 'const fs::path outputURL = root / name;', 'path-url'),
            ('platform/update/Updater.h', 'QUrl feedUrl_;', None),
            ('import/ViewModel.h', 'std::filesystem::path sourceFolder_;', None),
            ('workspace/Row.cpp', 'std::optional<std::filesystem::path> rowThumbnailURL(const Project* p) {', None),
        ]
        for path, line, rule in cases:
            with self.subTest(path=path, line=line):
                problems = self.plant({path: f'#pragma once\n{line}\n'})
                if rule is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertTrue(problems[0].startswith(f'src/{path}:2: '), problems)
                    self.assertIn(check_style.MESSAGES[rule], problems[0])

    def test_a_file_keeps_no_more_forms_than_the_baseline_grants(self):
        two = 'p.setPen(Qt::white);\np.setBrush(Qt::black);\n'
        baseline = 'colour review/views/Bar.cpp 2\n'
        self.assertEqual(self.plant({'review/views/Bar.cpp': two}, baseline), [])
        self.assertEqual(self.plant({'review/views/Bar.cpp': 'p.setPen(Qt::white);\n'}, baseline), [])
        problems = self.plant({'review/views/Bar.cpp': two + 'p.fillRect(r, Qt::red);\n'}, baseline)
        self.assertEqual(len(problems), 4, problems)
        self.assertIn('grants 2', problems[-1])
        # The grant is per file and per rule.
        self.assertEqual(len(self.plant({'review/views/Other.cpp': two}, baseline)), 2)
        self.assertEqual(len(self.plant({'review/views/Bar.cpp': 'setStyleSheet(s);\n'}, baseline)), 1)

    def test_a_default_run_leaves_out_the_pending_rules(self):
        with tempfile.TemporaryDirectory() as root:
            root = pathlib.Path(root)
            (root / 'src' / 'import').mkdir(parents=True)
            (root / 'src' / 'import' / 'Scanner.cpp').write_text('std::thread t;\nstd::filesystem::path aURL;\n')
            expected = (0 if 'thread' in check_style.PENDING else 1) + (0 if 'path-url' in check_style.PENDING else 1)
            self.assertEqual(len(check_style.check(root)), expected)


if __name__ == '__main__':
    unittest.main()

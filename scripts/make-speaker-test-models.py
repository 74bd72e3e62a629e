#!/usr/bin/python3
"""Writes small stand-in speaker-labelling nets for the tests and the benchmark.

They have the inputs and outputs of the real models (a pyannote-style segmentation net: samples
[batch, 1, samples] to powerset log-probabilities [batch, frames, 7], one frame per 270 samples over a
991-sample receptive field; a WeSpeaker-style embedding net: filter-bank features [batch, frames, 80] to
[batch, 256]) but no trained weights:
  - segmentation: a frame is speaker 0 alone when its mean power is above about -39 dBFS (RMS 0.011),
    else silent;
  - embedding: each band's mean square over the frames, through a fixed random projection.
Variants for the tests: "five-classes" gives 5 scores per frame instead of 7.

Usage: make-speaker-test-models.py OUTPUT_FOLDER [--variant five-classes]
Needs Debian's python3-onnx (and numpy), so it runs under /usr/bin/python3.
"""
import argparse
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
RECEPTIVE_FIELD = 991
FRAME_STEP = 270
BANDS = 80
DIMENSIONS = 256


def segmentation(classes):
    weights = np.zeros((1, classes), dtype=np.float32)
    bias = np.full((classes,), -100.0, dtype=np.float32)
    # log power below -9 (power 1.2e-4): silence; above: speaker 0 alone.
    weights[0, 0], bias[0] = -1.0, -9.0
    weights[0, 1], bias[1] = 1.0, 9.0
    initializers = [
        numpy_helper.from_array(np.full((1, 1, RECEPTIVE_FIELD), 1.0 / RECEPTIVE_FIELD, dtype=np.float32), "average"),
        numpy_helper.from_array(np.array([1e-6], dtype=np.float32), "floor"),
        numpy_helper.from_array(weights, "class_weights"),
        numpy_helper.from_array(bias, "class_bias"),
    ]
    nodes = [
        helper.make_node("Mul", ["input_values", "input_values"], ["power"]),
        helper.make_node("Conv", ["power", "average"], ["frame_power"], strides=[FRAME_STEP]),
        helper.make_node("Add", ["frame_power", "floor"], ["floored"]),
        helper.make_node("Log", ["floored"], ["log_power"]),
        helper.make_node("Transpose", ["log_power"], ["by_frame"], perm=[0, 2, 1]),
        helper.make_node("MatMul", ["by_frame", "class_weights"], ["scaled"]),
        helper.make_node("Add", ["scaled", "class_bias"], ["logits"]),
        helper.make_node("LogSoftmax", ["logits"], ["log_probabilities"], axis=-1),
    ]
    graph = helper.make_graph(
        nodes, "segmentation",
        [helper.make_tensor_value_info("input_values", TensorProto.FLOAT, ["batch", 1, "samples"])],
        [helper.make_tensor_value_info("log_probabilities", TensorProto.FLOAT, ["batch", "frames", classes])],
        initializers)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="dorvik-tests")


def embedding():
    projection = np.random.default_rng(20261215).standard_normal((BANDS, DIMENSIONS)).astype(np.float32)
    nodes = [
        helper.make_node("Mul", ["fbank_features", "fbank_features"], ["squares"]),
        helper.make_node("ReduceMean", ["squares"], ["band_power"], axes=[1], keepdims=0),
        helper.make_node("MatMul", ["band_power", "projection"], ["embeddings"]),
    ]
    graph = helper.make_graph(
        nodes, "embedding",
        [helper.make_tensor_value_info("fbank_features", TensorProto.FLOAT, ["batch", "frames", BANDS])],
        [helper.make_tensor_value_info("embeddings", TensorProto.FLOAT, ["batch", DIMENSIONS])],
        [numpy_helper.from_array(projection, "projection")])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="dorvik-tests")


def save(model, path):
    onnx.checker.check_model(model)
    temporary = path + ".tmp"
    onnx.save(model, temporary)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--variant", choices=["standard", "five-classes"], default="standard")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    save(segmentation(5 if args.variant == "five-classes" else 7), os.path.join(args.output, "segmentation-community-1.onnx"))
    save(embedding(), os.path.join(args.output, "embedding_model.onnx"))


if __name__ == "__main__":
    main()
